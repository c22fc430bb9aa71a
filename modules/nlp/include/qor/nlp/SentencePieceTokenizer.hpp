#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "qor/nlp/Export.hpp"
#include "qor/nlp/Tokenizer.hpp"

namespace qor::nlp {

namespace detail {
class SentencePieceModel;
}

// The translator's tokenizer: a SentencePiece model, optionally renumbered by
// a JSON vocabulary file (an object of piece -> id, ids as integers or as
// strings holding integers; of repeated pieces or ids the first counts) and
// with a JSON special-tokens file (every top-level member's value is a piece
// that detokenize leaves out).
//
// Immutable after construction; tokenize and detokenize are const and may run
// on several threads at once. Encoding and decoding failures of SentencePiece
// are not reported (the output is what it left).
class QOR_NLP_API SentencePieceTokenizer final : public Tokenizer {
 public:
  // The model alone: its own numbering in both directions. std::runtime_error
  // "Error while trying to load model from '<path>': <status>" when the model
  // cannot be loaded.
  SentencePieceTokenizer(std::string const& modelPath, int const& endId);

  // The model, the vocabulary and, unless the path is empty, the special
  // tokens. Throws, besides the model's error, the JSON reader's errors
  // (their texts begin with the file's name; "cannot open file" for a missing
  // one) and a conversion error for an id that is not a 32-bit integer.
  SentencePieceTokenizer(std::string const& modelPath, std::string const& vocabularyPath,
                         int const& endId, std::string const& specialTokensPath = "");

  ~SentencePieceTokenizer();

  SentencePieceTokenizer(SentencePieceTokenizer const&) = delete;
  SentencePieceTokenizer& operator=(SentencePieceTokenizer const&) = delete;

  // The ids of the text's pieces (by the vocabulary, pieces it lacks left
  // out; without one, the model's ids), then the end id, then
  // enforceContextLength with contextLength as a 32-bit signed number, the
  // end id as end token and 0 as padding: the largest unsigned value leaves
  // the list as it is.
  std::vector<int> tokenize(std::string const& text, unsigned int const& contextLength,
                            bool const& truncate) const override;

  // With a vocabulary: the pieces of the ids (unknown ids left out) without
  // the special pieces, decoded by the model. Without one: the model decodes
  // the ids.
  std::string detokenize(std::vector<int> const& ids) const override;

 private:
  int endId_;
  std::unordered_map<std::string, int> pieceToId_;
  std::unordered_map<int, std::string> idToPiece_;
  std::set<std::string> specialPieces_;
  // The SentencePiece processor, reached through a module of its own.
  std::unique_ptr<detail::SentencePieceModel const> processor_;
};

}  // namespace qor::nlp
