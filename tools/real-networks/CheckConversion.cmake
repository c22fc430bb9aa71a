# Converts the trained networks once more, afresh, into a scratch folder and
# checks that it wrote the bytes the build's own conversion serves, so a
# conversion depends on the packs and the converter alone (two conversions
# that agree; a third would show nothing more):
#   cmake -DPYTHON=<python3> -DCONVERTER=<convert_networks.py> -DCACHE=<network cache>
#         -DDOWNSCALE=<1 or 2> -DDATA=<bin/data> -DWORK=<scratch> "-DMODELS=<relative paths>" -P CheckConversion.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${PYTHON}" "${CONVERTER}" convert --cache "${CACHE}" --out "${WORK}"
                        --downscale "${DOWNSCALE}" --fresh
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the fresh conversion exited with ${rc}: ${err}")
endif()
foreach(model IN LISTS MODELS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DATA}/${model}" "${WORK}/${model}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${model} of the fresh conversion differs from the served one")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
