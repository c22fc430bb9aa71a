#pragma once

// Every text this library must say exactly, in one place. Callers and logs
// compare them, so they never change. A text that ends in a value is written
// up to that value; a text with a value inside it is a function that returns
// the whole text.

#include <string>
#include <string_view>

namespace qor::nlp::texts {

// clang-format off
// Tokenizers.
inline constexpr std::string_view kStartToken            = "<|startoftext|>";
inline constexpr std::string_view kEndToken              = "<|endoftext|>";
inline constexpr std::string_view kEndOfWord             = "</w>";
inline constexpr std::string_view kInputTooLong          = "Input is too long for context length!";
inline constexpr std::string_view kUnableToLoad          = "Unable to load tokenizer file ";

// Translator: the members of its configuration, the names of its networks'
// inputs and outputs, and its failures.
inline constexpr std::string_view kBosTokenId            = "bos_token_id";
inline constexpr std::string_view kDecoderStartTokenId   = "decoder_start_token_id";
inline constexpr std::string_view kPadTokenId            = "pad_token_id";
inline constexpr std::string_view kEosTokenId            = "eos_token_id";
inline constexpr std::string_view kMaxLength             = "max_length";
inline constexpr std::string_view kInputIds              = "input_ids";
inline constexpr std::string_view kAttentionMask         = "attention_mask";
inline constexpr std::string_view kLastHiddenState       = "last_hidden_state";
inline constexpr std::string_view kEncoderAttentionMask  = "encoder_attention_mask";
inline constexpr std::string_view kEncoderHiddenStates   = "encoder_hidden_states";
inline constexpr std::string_view kLogits                = "logits";
inline constexpr std::string_view kUnderlyingTypeFloat   = "Underlying type must be float!";
// Which network maxLengthExceeds names.
inline constexpr std::string_view kEncoder               = "encoder";
inline constexpr std::string_view kDecoder               = "decoder";

// Translator folder, in the order its files are checked.
inline constexpr std::string_view kSourceModel           = "source.spm";
inline constexpr std::string_view kTargetModel           = "target.spm";
inline constexpr std::string_view kConfiguration         = "config.json";
inline constexpr std::string_view kVocabulary            = "vocab.json";
inline constexpr std::string_view kSpecialTokens         = "special_tokens_map.json";
inline constexpr std::string_view kEncoderModel          = "translation_encoder_coreml.mlmodel";
inline constexpr std::string_view kDecoderModel          = "translation_decoder_coreml.mlmodel";
inline constexpr std::string_view kLibsPath              = "./shared-libs";

// Exported functions, as their failures name them.
inline constexpr std::string_view kCreateTranslator      = "nlp::createTranslator";
inline constexpr std::string_view kDestroyTranslator     = "nlp::destroyTranslator";
inline constexpr std::string_view kTranslate             = "nlp::translate";
// clang-format on

// Tokenizers.
inline std::string expectedWhitespace(std::string_view line) {
  return "Expected whitespace in string '" + std::string(line) + "'!";
}
inline std::string tokenizerFileTooShort(std::string_view path, unsigned long long lines) {
  return "Tokenizer file " + std::string(path) + " has fewer than " + std::to_string(lines) +
         " lines";
}
inline std::string modelLoadFailed(std::string_view path, std::string_view reason) {
  return "Error while trying to load model from '" + std::string(path) +
         "': " + std::string(reason);
}

// Translator.
inline std::string inputLengthExceeds(long long maximum) {
  return "Input length exceeds the maximum of " + std::to_string(maximum) + " tokens!";
}
inline std::string unexpectedLogitsShape(std::string_view shape, unsigned long long positions) {
  return "Seq2SeqTranslator: Unexpected shape of logits: " + std::string(shape) +
         " for decoder positions: " + std::to_string(positions);
}
// `network` is kEncoder or kDecoder.
inline std::string maxLengthExceeds(long long maxLength, long long longest, std::string_view input,
                                    std::string_view network) {
  return "Seq2SeqTranslator: max_length " + std::to_string(maxLength) + " exceeds the " +
         std::to_string(longest) + " positions of the input " + std::string(input) + " of the " +
         std::string(network);
}

// Manager and exported functions.
inline std::string translatorExists(std::string_view key) {
  return "Translator with key " + std::string(key) + " already exists!";
}
inline std::string translatorMissing(std::string_view key) {
  return "Translator with key " + std::string(key) + " does not exist!";
}
inline std::string fileMissing(std::string_view path) {
  return std::string(path) + " does not exist!";
}
inline std::string internalError(std::string_view function, std::string_view what) {
  return std::string(function) + ": Internal error " + std::string(what);
}
inline std::string unspecifiedError(std::string_view function) {
  return std::string(function) + ": Unspecified error";
}

}  // namespace qor::nlp::texts
