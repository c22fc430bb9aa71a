# Passes when the shared library exports (nm -D --defined-only) every function
# of the list, one demangled signature a line, with the namespace
# qor::tessiv::api:: left out. Run as
#   cmake -DLIBRARY=<.so> -DLIST=<file> -P CheckExports.cmake
execute_process(COMMAND nm -D --defined-only -C "${LIBRARY}"
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "qor::tessiv::api::" "" symbols "${symbols}")
file(STRINGS "${LIST}" functions)
list(LENGTH functions count)
set(missing "")
foreach(function IN LISTS functions)
  string(FIND "${symbols}" " T ${function}\n" at)
  if(at EQUAL -1)
    string(APPEND missing "\n  ${function}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "not exported:${missing}")
endif()
message(STATUS "all ${count} functions exported")
