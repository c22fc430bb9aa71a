# Fails unless every library's dynamic symbol table defines exactly one
# symbol, create_plugin_object:
#   cmake -DNM=<nm> -DLIBRARIES=<library;...> -P CheckExports.cmake
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND "${NM}" -D --defined-only "${library}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${library}")
  endif()
  string(REGEX REPLACE "[0-9a-f]+ [A-Za-z] " "" names "${symbols}")
  if(NOT names STREQUAL "create_plugin_object\n")
    message(FATAL_ERROR "${library} defines:\n${symbols}")
  endif()
endforeach()
