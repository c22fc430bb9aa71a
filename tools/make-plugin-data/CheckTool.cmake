# Runs make-plugin-data twice into fresh plug-in folders and checks that both
# runs wrote the same bytes as the build did, so stored codes stay comparable:
#   cmake -DTOOL=<tool> -DPLUGIN_BASE=<the build's plug-in folder> -DWORK=<scratch> -P CheckTool.cmake
set(files
  data/ColorHistogramExtractor/HSV_pca.yaml
  data/ColorTagger/lut.flt
  bitcodePlugins/LevelHashMapper_ColorHistogramExtractor_C128Q4.bc.model
  bitcodePlugins/LevelHashMapperNormalized_SceneEmbeddingExtractor_C256Q4.bc.model)
file(REMOVE_RECURSE "${WORK}")
foreach(run first second)
  set(base "${WORK}/${run}")
  file(MAKE_DIRECTORY "${base}/data")
  file(COPY "${PLUGIN_BASE}/data/ColorTagger" DESTINATION "${base}/data"
       PATTERN "lut.flt" EXCLUDE)
  file(COPY "${PLUGIN_BASE}/segmentationPlugins" DESTINATION "${base}")
  execute_process(COMMAND "${TOOL}" "${base}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make-plugin-data (${run} run) exited with ${rc}: ${err}")
  endif()
endforeach()
foreach(file IN LISTS files)
  foreach(run first second)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${PLUGIN_BASE}/${file}"
                            "${WORK}/${run}/${file}" RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "${file} of the ${run} run differs from the build's")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${WORK}")
