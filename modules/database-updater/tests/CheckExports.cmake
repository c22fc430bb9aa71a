# Fails unless the library's dynamic symbol table defines nothing but members
# of qor::tessiv::tools::DatabaseUpdater and the library needs no engine
# library:
#   cmake -DNM=<nm> -DREADELF=<readelf> -DLIBRARY=<library> -P CheckExports.cmake
execute_process(COMMAND "${NM}" -DC --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(count 0)
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  math(EXPR count "${count} + 1")
  if(NOT line MATCHES " (qor::tessiv::tools::DatabaseUpdater::|typeinfo for qor::tessiv::tools::DatabaseUpdater$|typeinfo name for qor::tessiv::tools::DatabaseUpdater$|vtable for qor::tessiv::tools::DatabaseUpdater$)")
    message(FATAL_ERROR "${LIBRARY} exports more than its class:\n${line}")
  endif()
endforeach()
if(count LESS 5)
  message(FATAL_ERROR "${LIBRARY} exports too little:\n${symbols}")
endif()

execute_process(COMMAND "${READELF}" -d "${LIBRARY}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "readelf failed on ${LIBRARY}")
endif()
if(dynamic MATCHES "qor-tessiv-api")
  message(FATAL_ERROR "${LIBRARY} needs the engine library:\n${dynamic}")
endif()
