/*
 * Wraps a SentencePiece model, loaded through detail::loadSentencePieceModel, to turn text into
 * ids and ids back into text. When a vocabulary file is given, ids come from that file's
 * piece-to-id members instead of the model's own numbering. When it is absent, both maps stay
 * empty and the model's ids are used directly. Pieces named in the special-tokens file are left
 * out when decoding. Every tokenize appends endId_ and then applies enforceContextLength.
 */
#include "qor/nlp/SentencePieceTokenizer.hpp"

#include "JsonFile.hpp"
#include "sentencepiece/SentencePieceModel.hpp"

namespace qor::nlp {

SentencePieceTokenizer::SentencePieceTokenizer(std::string const& modelPath, int const& endId)
    : endId_(endId), processor_(detail::loadSentencePieceModel(modelPath)) {}

SentencePieceTokenizer::SentencePieceTokenizer(std::string const& modelPath,
                                               std::string const& vocabularyPath, int const& endId,
                                               std::string const& specialTokensPath)
    : endId_(endId), processor_(detail::loadSentencePieceModel(modelPath)) {
  for (auto const& [piece, id] : json::readMembers(vocabularyPath)) {
    std::int32_t const number = json::toInt32(id);
    pieceToId_.emplace(piece, number);
    idToPiece_.emplace(number, piece);
  }
  // An empty path means no special pieces; Seq2SeqTranslator passes one only for its target
  // tokenizer, so only translated output is filtered.
  if (!specialTokensPath.empty()) {
    for (auto const& member : json::readMembers(specialTokensPath)) {
      // Only the member values are kept, as the pieces that detokenize hides.
      specialPieces_.insert(member.second);
    }
  }
}

SentencePieceTokenizer::~SentencePieceTokenizer() = default;

std::vector<int> SentencePieceTokenizer::tokenize(std::string const& text,
                                                  unsigned int const& contextLength,
                                                  bool const& truncate) const {
  std::vector<int> ids;
  if (!pieceToId_.empty()) {
    std::vector<std::string> pieces;
    processor_->encode(text, pieces);
    for (std::string const& piece : pieces) {
      auto const found = pieceToId_.find(piece);
      // A piece the vocabulary lacks is dropped rather than mapped to some unknown id.
      if (found != pieceToId_.end()) ids.push_back(found->second);
    }
  } else {
    processor_->encode(text, ids);
  }
  ids.push_back(endId_);
  // With contextLength 5 and ids {10, 11, e}, size 3 < 5 pushes another e and pads with 0 to {10,
  // 11, e, e, 0}. Seq2SeqTranslator passes UINT_MAX, which the cast makes -1, so the ids are left
  // as they are.
  enforceContextLength(ids, static_cast<int>(contextLength), truncate, endId_, 0);
  return ids;
}

std::string SentencePieceTokenizer::detokenize(std::vector<int> const& ids) const {
  if (!idToPiece_.empty()) {
    std::vector<std::string> pieces;
    for (int const id : ids) {
      auto const found = idToPiece_.find(id);
      // Ids outside the vocabulary and special pieces are both skipped before the model decodes
      // the rest.
      if (found != idToPiece_.end() && !specialPieces_.contains(found->second)) {
        pieces.push_back(found->second);
      }
    }
    return processor_->decode(pieces);
  }
  return processor_->decode(ids);
}

}  // namespace qor::nlp
