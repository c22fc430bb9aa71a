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

# qor_add_test(NAME SOURCES ... [LIBS ...] [ONE_PASS_PER_PROCESS suite ...])
# One GoogleTest executable, registered with CTest when CTest runs, one entry
# per test suite ("NAME/<suite>"): its process runs the suite's cases under a
# comma-decimal process locale, where they are named
# "comma-locale/<suite>.<test>", and then once more as they are (the main of
# qor-test-support switches the locale between the passes;
# QOR_TEST_LOCALE=comma,C asks for both). Every test must pass in both. A
# suite whose cases cannot run twice in one process (they test what happens
# first in a process) is named in ONE_PASS_PER_PROCESS: its plain pass keeps
# the entry "NAME/<suite>" and its comma pass gets a process and an entry of
# its own, "comma-locale/NAME/<suite>". See QorTestEntries.cmake.
function(qor_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ONE_PASS_PER_PROCESS" ${ARGN})
  if(NOT QOR_BUILD_TESTS)
    return()
  endif()
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SOURCES)
    message(FATAL_ERROR "qor_add_test(${name}): give SOURCES, optional LIBS and "
                        "optional ONE_PASS_PER_PROCESS")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qor-test-main GTest::gtest GTest::gmock)
  qor_set_warnings(${name})
  qor_optimise_for_tests(${name})

  # CTest reads this file before it runs tests; it lists the program's tests
  # again whenever the program or this set-up is newer than the last list.
  set(script "${_QOR_TEST_ENTRIES_SCRIPT}")
  set(entries "${CMAKE_CURRENT_BINARY_DIR}/${name}-ctest-entries.cmake")
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${name}-ctest-include.cmake")
  set(program "$<TARGET_FILE:${name}>")
  file(GENERATE OUTPUT "${include}" CONTENT
"if(EXISTS [==[${program}]==])
  if(NOT EXISTS [==[${entries}]==] OR
     NOT [==[${entries}]==] IS_NEWER_THAN [==[${program}]==] OR
     NOT [==[${entries}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [==[${entries}]==] IS_NEWER_THAN [==[${script}]==])
    include([==[${script}]==])
    qor_write_test_entries(
      PROGRAM [==[${name}]==]
      EXECUTABLE [==[${program}]==]
      WORKING_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==]
      TEST_TMP [==[${CMAKE_BINARY_DIR}/test-tmp]==]
      OUTPUT [==[${entries}]==]
      ONE_PASS_PER_PROCESS ${ARG_ONE_PASS_PER_PROCESS})
  endif()
  include([==[${entries}]==])
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()

# qor_add_benchmark(NAME SOURCES ... [LIBS ...])
function(qor_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  qor_set_warnings(${name})
endfunction()

set(_QOR_TEST_ENTRIES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QorTestEntries.cmake")

# qor_embed_text(TARGET SYMBOL name FILE path)
# Compiles the text of `path` into TARGET as `char const qor::embedded::name[]`
# (declare it where it is used). The file is read when CMake runs, and CMake
# runs again when it changes.
function(qor_embed_text target)
  cmake_parse_arguments(ARG "" "SYMBOL;FILE" "" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SYMBOL OR NOT ARG_FILE)
    message(FATAL_ERROR "qor_embed_text(${target}): give SYMBOL and FILE")
  endif()
  get_filename_component(path "${ARG_FILE}" ABSOLUTE)
  file(READ "${path}" text)
  string(FIND "${text}" ")qor_embedded\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "qor_embed_text(${target}): ${path} holds the literal's closing delimiter")
  endif()
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${ARG_SYMBOL}.cpp")
  file(CONFIGURE OUTPUT "${output}" @ONLY CONTENT
"// Generated by qor_embed_text from @path@; edit that file instead.
namespace qor::embedded {
extern char const @ARG_SYMBOL@[];
char const @ARG_SYMBOL@[] = R\"qor_embedded(@text@)qor_embedded\";
}  // namespace qor::embedded
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  target_sources(${target} PRIVATE "${output}")
endfunction()
