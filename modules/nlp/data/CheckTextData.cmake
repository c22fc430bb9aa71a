# Runs make_text_data.py again into a scratch folder and checks that it wrote
# the same bytes as the build did, so that token ids and stored prompts stay
# comparable between builds:
#   cmake -DPYTHON=<python3> -DTOOL=<make_text_data.py> -DWORDS=<word list>
#         -DSPM_TRAIN=<spm_train> -DDATA=<the build's data folder> -DWORK=<scratch>
#         -P CheckTextData.cmake
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${PYTHON}" "${TOOL}" merges --words "${WORDS}"
                        --out "${WORK}/PromptEncoder/bpe_simple_vocab_16e6.txt.gz"
                RESULT_VARIABLE merges_rc ERROR_VARIABLE merges_err)
execute_process(COMMAND "${PYTHON}" "${TOOL}" translator --words "${WORDS}"
                        --out-dir "${WORK}/Translator/de_en" --spm-train "${SPM_TRAIN}"
                RESULT_VARIABLE translator_rc ERROR_VARIABLE translator_err)
if(NOT merges_rc EQUAL 0 OR NOT translator_rc EQUAL 0)
  message(FATAL_ERROR "make_text_data.py failed: ${merges_err} ${translator_err}")
endif()
foreach(file PromptEncoder/bpe_simple_vocab_16e6.txt.gz
             Translator/de_en/source.spm Translator/de_en/target.spm
             Translator/de_en/config.json Translator/de_en/vocab.json
             Translator/de_en/special_tokens_map.json
             Translator/de_en/translation_encoder_coreml.mlmodel
             Translator/de_en/translation_decoder_coreml.mlmodel)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${DATA}/${file}" "${WORK}/${file}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${file} differs from the build's")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
