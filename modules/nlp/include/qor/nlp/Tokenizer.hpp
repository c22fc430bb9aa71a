#pragma once

// The tokenizer interface and the text helpers the tokenizers share. Every
// function here is pure (no state beyond the library's read-only byte tables,
// built when the library loads), so any number of threads may call them.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qor/nlp/Export.hpp"

namespace qor::nlp {

// Text to token ids and back. Tokenizers are owned and destroyed through
// their concrete type (the destructor is protected and not virtual); both
// operations are const and may run on several threads at once.
class QOR_NLP_API Tokenizer {
 public:
  // The token ids of `text`, brought to `contextLength` by
  // enforceContextLength (whose refusal propagates).
  virtual std::vector<int> tokenize(std::string const& text, unsigned int const& contextLength,
                                    bool const& truncate) const = 0;

  // The text of `tokens`; this default returns an empty string.
  virtual std::string detokenize(std::vector<int> const& tokens) const;

 protected:
  Tokenizer() = default;
  Tokenizer(Tokenizer const&) = default;
  Tokenizer& operator=(Tokenizer const&) = default;
  ~Tokenizer() = default;
};

// Hash of a pair of strings: the standard string hash of the left string XOR
// that of the right one. Also takes a pair of string views (equal strings and
// views hash alike), so that a map keyed by string pairs is searched without
// building strings.
struct QOR_NLP_API StringPairHash {
  using is_transparent = void;
  std::size_t operator()(std::pair<std::string, std::string> const& pair) const {
    return (*this)(std::pair<std::string_view, std::string_view>(pair.first, pair.second));
  }
  std::size_t operator()(std::pair<std::string_view, std::string_view> const& pair) const {
    std::hash<std::string_view> const hash;
    return hash(pair.first) ^ hash(pair.second);
  }
};

// Equality of string pairs and string-view pairs in any combination.
struct QOR_NLP_API StringPairEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(A const& a, B const& b) const {
    return std::string_view(a.first) == std::string_view(b.first) &&
           std::string_view(a.second) == std::string_view(b.second);
  }
};

using StringPairSet =
    std::unordered_set<std::pair<std::string, std::string>, StringPairHash, StringPairEqual>;

// `text` with its leading and trailing runs of spaces removed and every inner
// run of two or more spaces made one space: what the ECMAScript replacement
// of "^ +| +$|( ) +" by "$1" gives. Only the space character counts.
QOR_NLP_API std::string removeExtraWhitespace(std::string const& text);

// A merges-file line split at its first space: (before, after). Either part
// may be empty; further spaces belong to the second. std::runtime_error
// "Expected whitespace in string '<line>'!" when there is no space.
QOR_NLP_API std::pair<std::string, std::string> splitToPair(std::string const& line);

// The words of `text` separated by the white space of the C locale (space,
// tab, line feed, vertical tab, form feed, carriage return), in order.
QOR_NLP_API std::vector<std::string> split(std::string const& text);

// All adjacent pairs (symbols[i - 1], symbols[i]); empty for fewer than two.
QOR_NLP_API StringPairSet getPairs(std::vector<std::string> const& symbols);

// Every match, in order, of the ECMAScript pattern
// "'s|'t|'re|'ve|'m|'ll|'d|[a-zA-Z]+|\d|[^\s\w\d]+" over the bytes of `text`
// in the C locale (bytes from 128 up are neither \s nor \w); the text between
// matches is dropped. Runs in one pass without recursion, so its stack use
// does not grow with the text.
QOR_NLP_API std::vector<std::string> determineTokens(std::string const& text);

// The symbols of a byte-encoded token, one per UTF-8 character (one per byte
// of the text it encodes); with `endOfWord` the last one gets "</w>".
QOR_NLP_API std::vector<std::string> tokenToWord(std::string const& token, bool const& endOfWord);

// Brings `tokens` to `contextLength` ids: below 1 it changes nothing; a
// shorter list gets `endToken` and then `padToken` up to the length; a list
// of contextLength or more ids is cut to contextLength - 1 ids followed by
// `endToken` when `truncate` is set, and otherwise refused with
// std::runtime_error "Input is too long for context length!" (the list is
// then unchanged).
QOR_NLP_API void enforceContextLength(std::vector<int>& tokens, int const& contextLength,
                                      bool const& truncate, int const& endToken,
                                      int const& padToken);

// All lines of a gzip-compressed (RFC 1952) file, without their line feeds;
// nothing else is trimmed. std::runtime_error "Unable to load tokenizer file
// <path>" when the file cannot be opened; a stream that is not gzip fails
// with the decompressor's error.
QOR_NLP_API std::vector<std::string> loadCompressedBpe(std::string const& path);

}  // namespace qor::nlp
