# Converts the trained networks twice, afresh, into scratch folders and checks
# that both runs wrote the bytes the build serves, so a conversion depends on
# the packs and the converter alone:
#   cmake -DPYTHON=<python3> -DCONVERTER=<convert_networks.py> -DCACHE=<network cache>
#         -DDOWNSCALE=<1 or 2> -DDATA=<bin/data> -DWORK=<scratch> "-DMODELS=<relative paths>" -P CheckConversion.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
foreach(run first second)
  execute_process(COMMAND "${PYTHON}" "${CONVERTER}" convert --cache "${CACHE}" --out "${WORK}/${run}"
                          --downscale "${DOWNSCALE}" --fresh
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${run} conversion exited with ${rc}: ${err}")
  endif()
endforeach()
foreach(model IN LISTS MODELS)
  foreach(run first second)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DATA}/${model}" "${WORK}/${run}/${model}"
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "${model} of the ${run} conversion differs from the served one")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${WORK}")
