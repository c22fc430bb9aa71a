# Runs make-plugin-data once more into a fresh plug-in folder and checks that
# it wrote the same bytes as the build did, so stored codes stay comparable:
#   cmake -DTOOL=<tool> -DPLUGIN_BASE=<the build's plug-in folder> -DWORK=<scratch> -P CheckTool.cmake
set(files
  data/ColorHistogramExtractor/HSV_pca.yaml
  data/ColorTagger/lut.flt
  bitcodePlugins/LevelHashMapper_ColorHistogramExtractor_C128Q4.bc.model
  bitcodePlugins/LevelHashMapperNormalized_SceneEmbeddingExtractor_C256Q4.bc.model)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data")
file(COPY "${PLUGIN_BASE}/data/ColorTagger" DESTINATION "${WORK}/data" PATTERN "lut.flt" EXCLUDE)
file(COPY "${PLUGIN_BASE}/data/SceneEmbeddingExtractor" DESTINATION "${WORK}/data")
file(COPY "${PLUGIN_BASE}/segmentationPlugins" DESTINATION "${WORK}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env "XDG_CACHE_HOME=${WORK}/cache" "${TOOL}" "${WORK}"
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make-plugin-data exited with ${rc}: ${err}")
endif()
foreach(file IN LISTS files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${PLUGIN_BASE}/${file}"
                          "${WORK}/${file}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${file} written again differs from the build's")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
