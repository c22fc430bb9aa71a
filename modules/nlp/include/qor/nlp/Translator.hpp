#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/nlp/Export.hpp"
#include "qor/nlp/SentencePieceTokenizer.hpp"

namespace qor::nlp {

// A translator of short texts (search prompts) from one language into
// another. Immutable once made: translate is const and may run on several
// threads at once. Destroying it through this base releases everything the
// concrete translator holds.
class QOR_NLP_API Translator {
 public:
  virtual ~Translator();

  // The translation of a UTF-8 text, or an exception; changes nothing.
  virtual std::string translate(std::string const& text) const = 0;
};

// Greedy sequence-to-sequence translation by an encoder and a decoder network
// and two SentencePiece tokenizers, tied together by "config.json": the five
// members bos_token_id, decoder_start_token_id (S), pad_token_id,
// eos_token_id (E) and max_length (M), each an integer that fits 32 bits.
//
// Networks, all id and mask tensors int32 of shape [1, M]:
//   encoder: input_ids (source ids padded with E), attention_mask (1 per
//            real id, 0 per padded one) -> last_hidden_state;
//   decoder: input_ids (decoder ids padded with E), encoder_attention_mask
//            (the encoder's mask tensor itself), encoder_hidden_states (the
//            encoder's output) -> logits, float [1, positions, vocabulary],
//            row i scoring the id after decoder position i.
// Every decoder step runs the whole padded sequence and rebuilds it from the
// arg-max of rows 0 to K - 1 (no cache: a decoder whose early positions see
// later ones would give other results with one).
class QOR_NLP_API Seq2SeqTranslator final : public Translator {
 public:
  // Reads the configuration and makes the source tokenizer (model, vocabulary,
  // E) and the target tokenizer (model, vocabulary, E, special tokens). The
  // errors of the JSON reader and the tokenizers propagate; nothing is made.
  // An M beyond what the networks take is refused with std::invalid_argument
  // "Seq2SeqTranslator: max_length <M> exceeds the <L> positions of the input
  // <name> of the encoder" (or "decoder"): L is the length the network
  // declares for its id or mask input, or 1024 when it declares none.
  Seq2SeqTranslator(std::string const& sourceModelPath, std::string const& targetModelPath,
                    std::string const& configurationPath, std::string const& vocabularyPath,
                    std::string const& specialTokensPath,
                    std::shared_ptr<neural_net_interface::NeuralNet> encoder,
                    std::shared_ptr<neural_net_interface::NeuralNet> decoder);
  ~Seq2SeqTranslator() override;

  // Tokenizes the text (its ids then E), refuses more than M ids with
  // std::invalid_argument "Input length exceeds the maximum of <M> tokens!",
  // runs the encoder once and the decoder until it yields E at the last
  // position or has run M times, and detokenizes the whole decoder sequence
  // (S first) with the target tokenizer. A missing network output throws
  // std::out_of_range "unordered_map::at: key not found"; logits that are not
  // float throw std::runtime_error "Underlying type must be float!", and
  // logits that are not [1, >= K, V] a std::runtime_error naming their shape;
  // the networks' own errors pass unchanged.
  std::string translate(std::string const& text) const override;

  std::int32_t getDecoderStartTokenId() const { return decoderStartTokenId_; }
  std::int32_t getEndOfSequenceTokenId() const { return endOfSequenceTokenId_; }
  std::int32_t getMaxLength() const { return maxLength_; }

 private:
  void parseConfig(std::string const& path);

  std::shared_ptr<neural_net_interface::NeuralNet> encoder_;
  std::shared_ptr<neural_net_interface::NeuralNet> decoder_;
  std::int32_t beginOfSequenceTokenId_ = 0;
  std::int32_t decoderStartTokenId_ = 0;
  std::int32_t padTokenId_ = 0;
  std::int32_t endOfSequenceTokenId_ = 0;
  std::int32_t maxLength_ = 0;
  std::shared_ptr<SentencePieceTokenizer> sourceTokenizer_;
  std::shared_ptr<SentencePieceTokenizer> targetTokenizer_;
};

}  // namespace qor::nlp
