# Writes the placeholder networks again into a fresh folder and checks that
# they are the build's bytes, so every build ships the same placeholders:
#   cmake -DPYTHON=<python3> -DTOOL=<make_test_models.py> -DSPEC=<spec> -DPLUGIN_BASE=<plug-in folder>
#         -DWORK=<scratch> "-DMODELS=<relative paths>" -P CheckPlaceholders.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${PYTHON}" "${TOOL}" --spec "${SPEC}" --out-dir "${WORK}"
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_test_models.py exited with ${rc}: ${err}")
endif()
foreach(model IN LISTS MODELS)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${PLUGIN_BASE}/data/${model}"
                          "${WORK}/${model}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${model} written again differs from the build's")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
