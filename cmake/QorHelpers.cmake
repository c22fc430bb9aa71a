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

# qor_add_test(NAME SOURCES ... [LIBS ...] [ONE_PASS_PER_PROCESS suite ...] [BATCHED])
# One GoogleTest executable, registered with CTest when CTest runs, one entry
# per test suite ("NAME/<suite>"): its process runs the suite's cases under a
# comma-decimal process locale, where they are named
# "comma-locale/<suite>.<test>", and then once more as they are (the main of
# qor-test-support switches the locale between the passes;
# QOR_TEST_LOCALE=comma,C asks for both). Every test must pass in both. A
# suite whose cases cannot run twice in one process (they test what happens
# first in a process) is named in ONE_PASS_PER_PROCESS: its plain pass keeps
# the entry "NAME/<suite>" and its comma pass gets a process and an entry of
# its own, "comma-locale/NAME/<suite>". See QorTestEntries.cmake. BATCHED
# compiles the sources in batches (qor_batch_sources), for the programs whose
# many sources parse the same heavy headers.
function(qor_add_test name)
  cmake_parse_arguments(ARG "BATCHED" "" "SOURCES;LIBS;ONE_PASS_PER_PROCESS" ${ARGN})
  if(NOT QOR_BUILD_TESTS)
    return()
  endif()
  if(ARG_UNPARSED_ARGUMENTS OR NOT ARG_SOURCES)
    message(FATAL_ERROR "qor_add_test(${name}): give SOURCES, optional LIBS, "
                        "optional ONE_PASS_PER_PROCESS and optional BATCHED")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qor-test-main GTest::gtest GTest::gmock)
  qor_set_warnings(${name})
  qor_optimise_for_tests(${name})
  if(ARG_BATCHED)
    qor_batch_sources(${name})
  endif()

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

# qor_build_paths(TARGET NAME value [NAME value ...])
# Hands the sources of TARGET the paths of this build (folders and files in
# the clone or the build folder) as `char const NAME[]`, declared by the
# generated header "BuildPaths.hpp" with a macro NAME naming each, so a source
# that reads one and forgot the header still stops at its `#ifndef NAME`. The
# values live in one small generated unit per program: a path in a -D flag
# makes every unit that carries it differ between clones, so a second clone
# misses the shared ccache for each of them. A value may be a generator
# expression ($<TARGET_FILE:...>). Call it as often as needed per target.
function(qor_build_paths target)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "qor_build_paths(${target}): give NAME value pairs")
  endif()
  get_target_property(known ${target} QOR_BUILD_PATH_NAMES)
  if(NOT known)
    set(known "")
    set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}-build-paths")
    set_target_properties(${target} PROPERTIES QOR_BUILD_PATH_FOLDER "${folder}")
    target_sources(${target} PRIVATE "${folder}/BuildPaths.cpp")
    target_include_directories(${target} PRIVATE "${folder}")
    # Written once every call for the target has been made. A deferred call
    # reads its arguments when it runs, so the name is spliced in now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
                                             CALL _qor_write_build_paths [[${target}]])")
  endif()
  while(pairs)
    list(POP_FRONT pairs name value)
    if(NOT name MATCHES "^QOR_[A-Z0-9_]+$")
      message(FATAL_ERROR "qor_build_paths(${target}): '${name}' is not a QOR_ name")
    endif()
    if(name IN_LIST known)
      message(FATAL_ERROR "qor_build_paths(${target}): ${name} is given twice")
    endif()
    list(APPEND known ${name})
    set_property(TARGET ${target} APPEND PROPERTY QOR_BUILD_PATH_NAMES ${name})
    set_property(TARGET ${target} APPEND_STRING PROPERTY QOR_BUILD_PATH_VALUES
                 "char const ${name}[] = R\"qor_path(${value})qor_path\";\n")
  endwhile()
endfunction()

function(_qor_write_build_paths target)
  get_target_property(folder ${target} QOR_BUILD_PATH_FOLDER)
  get_target_property(names ${target} QOR_BUILD_PATH_NAMES)
  get_target_property(values ${target} QOR_BUILD_PATH_VALUES)
  set(declarations "")
  set(macros "")
  foreach(name IN LISTS names)
    string(APPEND declarations "extern char const ${name}[];\n")
    string(APPEND macros "#define ${name} ::qor::build_paths::${name}\n")
  endforeach()
  set(banner "// Generated by qor_build_paths (cmake/QorHelpers.cmake) for ${target}.\n")
  file(GENERATE OUTPUT "${folder}/BuildPaths.hpp" CONTENT
       "${banner}#pragma once\n\nnamespace qor::build_paths {\n${declarations}}\n\n${macros}")
  file(GENERATE OUTPUT "${folder}/BuildPaths.cpp" CONTENT
       "${banner}namespace qor::build_paths {\n${declarations}${values}}\n")
endfunction()

# qor_batch_sources(TARGET [SIZE n])
# Compiles the sources of TARGET that lie in its own folder as a few batch
# units of about n sources each (8 unless given), each batch including its
# sources one after another: most of a test unit's time goes to parsing the
# same headers (GoogleTest, OpenCV, the fixtures), and a batch parses them
# once. The batches include each source by its path relative to the target's
# folder, which goes on the include path, so they are the same bytes in every
# clone and a second clone finds them in the shared ccache (CMake's own unity
# build writes absolute paths into its batches). Sources of one batch share a
# unit: a file's helpers go in a namespace of their own, or in an anonymous
# namespace under names no other file of the target uses. Test names and
# entries stay as they are.
function(qor_batch_sources target)
  cmake_parse_arguments(ARG "" "SIZE" "" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qor_batch_sources(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_SIZE)
    set(ARG_SIZE 8)
  endif()
  get_target_property(folder ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(batched "")
  set(kept "")
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}" NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY "${folder}" OUTPUT_VARIABLE relative)
    if(source MATCHES "\\.cpp$" AND NOT source MATCHES "\\$<" AND NOT relative MATCHES "^\\.\\.")
      list(APPEND batched "${relative}")
    else()
      list(APPEND kept "${source}")
    endif()
  endforeach()
  list(LENGTH batched count)
  if(count LESS 2)
    return()
  endif()
  # As many batches as SIZE asks for, their sizes differing by one at most.
  math(EXPR batches "(${count} + ${ARG_SIZE} - 1) / ${ARG_SIZE}")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}-batches")
  set(index 0)
  set(taken 0)
  while(index LESS batches)
    math(EXPR end "(${count} * (${index} + 1)) / ${batches}")
    set(content "// Generated by qor_batch_sources (cmake/QorHelpers.cmake) for ${target}.\n")
    while(taken LESS end)
      list(GET batched ${taken} relative)
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR taken "${taken} + 1")
    endwhile()
    file(CONFIGURE OUTPUT "${output}/batch-${index}.cpp" CONTENT "${content}")
    list(APPEND kept "${output}/batch-${index}.cpp")
    math(EXPR index "${index} + 1")
  endwhile()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
  # A batch is rebuilt when one of its sources changes: the compiler's
  # dependency file names them.
  target_include_directories(${target} PRIVATE "${folder}")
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
  # Named relative to the checkout, so the unit is the same in every clone.
  file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}" "${path}")
  file(CONFIGURE OUTPUT "${output}" @ONLY CONTENT
"// Generated by qor_embed_text from @source@; edit that file instead.
namespace qor::embedded {
extern char const @ARG_SYMBOL@[];
char const @ARG_SYMBOL@[] = R\"qor_embedded(@text@)qor_embedded\";
}  // namespace qor::embedded
")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
  target_sources(${target} PRIVATE "${output}")
endfunction()
