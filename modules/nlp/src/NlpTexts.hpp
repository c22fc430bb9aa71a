#pragma once

// Every text this library must say exactly, in one place. Callers and logs
// compare them, so they never change.

namespace qor::nlp::texts {

// clang-format off
// Tokenizers.
inline constexpr char const* START_TOKEN              = "<|startoftext|>";
inline constexpr char const* END_TOKEN                = "<|endoftext|>";
inline constexpr char const* END_OF_WORD              = "</w>";
inline constexpr char const* EXPECTED_WHITESPACE      = "Expected whitespace in string '";
inline constexpr char const* EXPECTED_WHITESPACE_END  = "'!";
inline constexpr char const* INPUT_TOO_LONG           = "Input is too long for context length!";
inline constexpr char const* UNABLE_TO_LOAD           = "Unable to load tokenizer file ";
inline constexpr char const* TOKENIZER_FILE           = "Tokenizer file ";
inline constexpr char const* HAS_FEWER_LINES          = " has fewer than ";
inline constexpr char const* LINES                    = " lines";
inline constexpr char const* MODEL_LOAD_FAILED        = "Error while trying to load model from '";
inline constexpr char const* MODEL_LOAD_FAILED_MIDDLE = "': ";

// Translator.
inline constexpr char const* BOS_TOKEN_ID             = "bos_token_id";
inline constexpr char const* DECODER_START_TOKEN_ID   = "decoder_start_token_id";
inline constexpr char const* PAD_TOKEN_ID             = "pad_token_id";
inline constexpr char const* EOS_TOKEN_ID             = "eos_token_id";
inline constexpr char const* MAX_LENGTH               = "max_length";
inline constexpr char const* INPUT_IDS                = "input_ids";
inline constexpr char const* ATTENTION_MASK           = "attention_mask";
inline constexpr char const* LAST_HIDDEN_STATE        = "last_hidden_state";
inline constexpr char const* ENCODER_ATTENTION_MASK   = "encoder_attention_mask";
inline constexpr char const* ENCODER_HIDDEN_STATES    = "encoder_hidden_states";
inline constexpr char const* LOGITS                   = "logits";
inline constexpr char const* INPUT_LENGTH_EXCEEDS     = "Input length exceeds the maximum of ";
inline constexpr char const* TOKENS                   = " tokens!";
inline constexpr char const* UNDERLYING_TYPE_FLOAT    = "Underlying type must be float!";
inline constexpr char const* UNEXPECTED_LOGITS_SHAPE  = "Seq2SeqTranslator: Unexpected shape of logits: ";
inline constexpr char const* FOR_DECODER_POSITIONS    = " for decoder positions: ";
inline constexpr char const* MAX_LENGTH_EXCEEDS       = "Seq2SeqTranslator: max_length ";
inline constexpr char const* EXCEEDS_THE              = " exceeds the ";
inline constexpr char const* POSITIONS_OF             = " positions of the input ";
inline constexpr char const* OF_THE_ENCODER           = " of the encoder";
inline constexpr char const* OF_THE_DECODER           = " of the decoder";

// Translator folder, in the order its files are checked.
inline constexpr char const* SOURCE_MODEL             = "source.spm";
inline constexpr char const* TARGET_MODEL             = "target.spm";
inline constexpr char const* CONFIGURATION            = "config.json";
inline constexpr char const* VOCABULARY               = "vocab.json";
inline constexpr char const* SPECIAL_TOKENS           = "special_tokens_map.json";
inline constexpr char const* ENCODER_MODEL            = "translation_encoder_coreml.mlmodel";
inline constexpr char const* DECODER_MODEL            = "translation_decoder_coreml.mlmodel";
inline constexpr char const* LIBS_PATH                = "./shared-libs";

// Manager and exported functions.
inline constexpr char const* TRANSLATOR_WITH_KEY      = "Translator with key ";
inline constexpr char const* ALREADY_EXISTS           = " already exists!";
inline constexpr char const* DOES_NOT_EXIST           = " does not exist!";
inline constexpr char const* INTERNAL_ERROR           = ": Internal error ";
inline constexpr char const* UNSPECIFIED_ERROR        = ": Unspecified error";
inline constexpr char const* NLP_CREATE_TRANSLATOR    = "nlp::createTranslator";
inline constexpr char const* NLP_DESTROY_TRANSLATOR   = "nlp::destroyTranslator";
inline constexpr char const* NLP_TRANSLATE            = "nlp::translate";
// clang-format on

}  // namespace qor::nlp::texts
