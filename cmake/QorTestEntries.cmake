# The CTest entries of one GoogleTest program, written when CTest runs (the
# program lists its own tests, so a build that has not made it yet needs no
# list): one entry per test suite, "<program>/<suite>", whose process runs
# the suite's cases twice, under a comma-decimal process locale and then as
# they are (QOR_TEST_LOCALE=comma,C; see modules/test-support). The comma
# pass comes first so that whatever the code works out once and keeps (a
# function-local static, a table built on first use) is worked out under the
# comma locale, as in a process that runs under it from its start; kept from
# a first pass in the classic locale, a locale fault there would go unseen.
# A suite named in ONE_PASS_PER_PROCESS gets the two passes as two entries,
# "<program>/<suite>" and "comma-locale/<program>/<suite>", for cases that
# cannot run twice in one process. Included by the include file that
# qor_add_test (QorHelpers.cmake) generates.

# qor_write_test_entries(PROGRAM name EXECUTABLE path WORKING_DIRECTORY dir
#                        TEST_TMP dir OUTPUT file [ONE_PASS_PER_PROCESS suite...])
function(qor_write_test_entries)
  cmake_parse_arguments(ARG "" "PROGRAM;EXECUTABLE;WORKING_DIRECTORY;TEST_TMP;OUTPUT"
                        "ONE_PASS_PER_PROCESS" ${ARGN})
  execute_process(COMMAND "${ARG_EXECUTABLE}" --gtest_list_tests
                  WORKING_DIRECTORY "${ARG_WORKING_DIRECTORY}"
                  TIMEOUT 60
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARG_EXECUTABLE} --gtest_list_tests: ${result}\n${listing}${errors}")
  endif()
  # The suites are the lines that start in the first column: "Suite." or,
  # for a typed suite, "Suite/0.  # TypeParam = …". Cases are indented.
  string(REGEX REPLACE "\n +[^\n]*" "" suites "\n${listing}")
  string(REGEX REPLACE "\\.[^\n]*" "" suites "${suites}")
  string(STRIP "${suites}" suites)
  string(REPLACE "\n" ";" suites "${suites}")

  # Marks an entry skipped only when it ran no test but skipped ones, so a
  # skipped case never hides a failed one of the same suite.
  set(skipped "\\[  SKIPPED \\] every selected test")
  set(script "")
  foreach(suite IN LISTS suites)
    if(NOT suite MATCHES "^[A-Za-z_][A-Za-z0-9_/]*$")
      message(FATAL_ERROR "${ARG_EXECUTABLE} --gtest_list_tests: unexpected line '${suite}'")
    endif()
    list(FIND ARG_ONE_PASS_PER_PROCESS "${suite}" apart)
    if(apart GREATER -1)
      set(entries "${ARG_PROGRAM}/${suite}=C" "comma-locale/${ARG_PROGRAM}/${suite}=comma")
    else()
      set(entries "${ARG_PROGRAM}/${suite}=comma,C")
    endif()
    foreach(entry IN LISTS entries)
      string(REGEX MATCH "^[^=]+" name "${entry}")
      string(REGEX REPLACE "^[^=]+=" "" locales "${entry}")
      string(APPEND script
             "add_test([==[${name}]==] [==[${ARG_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
             "set_tests_properties([==[${name}]==] PROPERTIES\n"
             "  WORKING_DIRECTORY [==[${ARG_WORKING_DIRECTORY}]==]\n"
             "  ENVIRONMENT [==[QOR_TEST_TMP=${ARG_TEST_TMP};QOR_TEST_LOCALE=${locales}]==]\n"
             "  SKIP_REGULAR_EXPRESSION [==[${skipped}]==])\n")
    endforeach()
    list(REMOVE_ITEM ARG_ONE_PASS_PER_PROCESS "${suite}")
  endforeach()
  if(ARG_ONE_PASS_PER_PROCESS)
    message(FATAL_ERROR "${ARG_PROGRAM}: ONE_PASS_PER_PROCESS names suites it does not have: "
                        "${ARG_ONE_PASS_PER_PROCESS}")
  endif()
  file(WRITE "${ARG_OUTPUT}" "${script}")
endfunction()
