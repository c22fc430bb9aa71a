#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/nlp/Export.hpp"
#include "qor/nlp/Tokenizer.hpp"

namespace qor::nlp {

// The byte-level byte-pair-encoding tokenizer of English search prompts. Its
// merges file is a gzip-compressed text: a header line, then 48,894 merges in
// rank order (line n has rank n - 2), each "left right" in the byte encoder's
// characters; lines after those are ignored. The vocabulary follows from it:
// ids 0 to 255 the byte encoder's characters, 256 to 511 the same with
// "</w>", 512 + r the concatenation of merge r, then "<|startoftext|>"
// (49406) and "<|endoftext|>" (49407); of equal texts and equal pairs the
// later entry counts.
//
// Immutable after construction: tokenize, encodeBytes and bpe are const,
// keep no cache and may run on any number of threads at once.
class QOR_NLP_API SimpleTokenizer final : public Tokenizer {
 public:
  // The number of merges the file must hold after its header line.
  static constexpr std::size_t MERGE_COUNT = 48894;

  // Reads the merges file. Throws, and builds nothing: the errors of
  // loadCompressedBpe and splitToPair, and std::runtime_error "Tokenizer file
  // <path> has fewer than 48895 lines" for a short file.
  explicit SimpleTokenizer(std::string const& mergesPath);
  ~SimpleTokenizer();

  SimpleTokenizer(SimpleTokenizer const&) = delete;
  SimpleTokenizer& operator=(SimpleTokenizer const&) = delete;

  // "<|startoftext|>", the ids of the text's BPE symbols, then
  // enforceContextLength with contextLength as a 32-bit signed number (so
  // 2^31 and more count as no limit), "<|endoftext|>" and padding 0. The text
  // is cleaned as removeExtraWhitespace does, lower-cased (A to Z only) and
  // split into words as determineTokens does; symbols missing from the
  // vocabulary are left out. Words past the point where the result is decided
  // (the list has reached the context length) are not read. Time is
  // O(n log n) in the text's length and the stack does not grow with it.
  std::vector<int> tokenize(std::string const& text, unsigned int const& contextLength,
                            bool const& truncate) const override;

  // The byte encoder's strings of the token's bytes, concatenated.
  std::string encodeBytes(std::string const& token) const;

  // The BPE symbols of one byte-encoded token joined by single spaces, the
  // last one ending in "</w>". Each round merges, from left to right, every
  // occurrence of the adjacent pair of lowest rank (a symbol just merged is
  // not reused in the same round); rounds run until no pair has a rank. The
  // rounds are found through a queue of pairs by rank and position, so a word
  // of n symbols costs O(n log n), not the O(n^2) of recomputing all pairs.
  std::string bpe(std::string const& encodedToken) const;

 private:
  // Byte spans [first, second) of the symbols of `word`, which is a
  // byte-encoded token followed by "</w>"; `tokenBytes` is the token's length.
  using Span = std::pair<std::size_t, std::size_t>;
  void mergeSymbols(std::string_view word, std::size_t tokenBytes, std::vector<Span>& spans) const;

  // Heterogeneous lookup by string view.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };

  std::unordered_map<std::string, int, TextHash, std::equal_to<>> vocabulary_;
  std::unordered_map<std::pair<std::string, std::string>, int, StringPairHash, StringPairEqual>
      mergeRanks_;
  int startId_ = 0;
  int endId_ = 0;
};

}  // namespace qor::nlp
