# Shared build rules: one set of warnings for our own code, one way to add a
# library, a test or a benchmark, so that every module's CMakeLists.txt stays a
# list of files.

function(qor_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# Test code is compiled at -Og: it runs for seconds, and compiles about a
# quarter faster than at -O2. The libraries under test keep their own level.
function(qor_optimise_for_tests target)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og>)
endfunction()

# qor_add_library(NAME [SHARED|STATIC] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Adds a library whose public headers live in ./include.
function(qor_add_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qor_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "qor_add_library(${name}): SOURCES is required")
  endif()
  if(ARG_STATIC)
    add_library(${name} STATIC ${ARG_SOURCES})
  else()
    add_library(${name} SHARED ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  qor_set_warnings(${name})
endfunction()

# qor_add_test(NAME SOURCES ... [LIBS ...])
# One GoogleTest executable, registered with CTest test by test twice: as it
# is, and under a comma-decimal process locale with the test names prefixed
# "comma-locale/" (the main of qor-test-support switches the locale when
# QOR_TEST_LOCALE=comma). Every test must pass in both.
function(qor_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT QOR_BUILD_TESTS)
    return()
  endif()
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SOURCES)
    message(FATAL_ERROR "qor_add_test(${name}): give SOURCES and optional LIBS")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qor-test-main GTest::gtest GTest::gmock)
  qor_set_warnings(${name})
  qor_optimise_for_tests(${name})
  set(environment ENVIRONMENT "QOR_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${environment})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_PREFIX "comma-locale/"
                       PROPERTIES ${environment}
                                  ENVIRONMENT_MODIFICATION "QOR_TEST_LOCALE=set:comma")
endfunction()

# qor_add_benchmark(NAME SOURCES ... [LIBS ...])
function(qor_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  qor_set_warnings(${name})
endfunction()

if(QOR_BUILD_TESTS)
  include(GoogleTest)
endif()
