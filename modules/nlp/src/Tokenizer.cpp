// The tokenizer interface's default and the text helpers of the tokenizers.
// The two patterns of the BPE tokenizer are matched by hand: the standard
// library's regular-expression engine recurses once per character of a run,
// so a long run of letters or spaces in a prompt would overflow the stack.

#include "qor/nlp/Tokenizer.hpp"

#include <stdexcept>

#include "NlpTexts.hpp"
#include "TextScanning.hpp"

namespace qor::nlp {

namespace detail {

namespace {

bool _isPrintableByte(int byte) {
  return (byte >= 33 && byte <= 126) || (byte >= 161 && byte <= 172) || (byte >= 174);
}

std::string _utf8(unsigned codePoint) {
  if (codePoint < 0x80) {
    return std::string(1, static_cast<char>(codePoint));
  }
  // The byte encoder's code points stay below 0x800: two bytes.
  return {static_cast<char>(0xC0 | (codePoint >> 6)), static_cast<char>(0x80 | (codePoint & 0x3F))};
}

// The white space of the C locale.
bool _isSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool _isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool _isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// The class \w of the C locale.
bool _isWord(unsigned char c) { return _isLetter(c) || _isDigit(c) || c == '_'; }

// The length of the contraction ('s, 't, 're, 've, 'm, 'll, 'd) at `at`, 0
// when there is none.
std::size_t _contraction(std::string_view text, std::size_t at) {
  if (text[at] != '\'' || at + 1 >= text.size()) {
    return 0;
  }
  char const next = text[at + 1];
  if (next == 's' || next == 't' || next == 'm' || next == 'd') {
    return 2;
  }
  if (at + 2 >= text.size()) {
    return 0;
  }
  char const third = text[at + 2];
  if ((next == 'r' && third == 'e') || (next == 'v' && third == 'e') ||
      (next == 'l' && third == 'l')) {
    return 3;
  }
  return 0;
}

}  // namespace

std::array<unsigned char, 256> const& byteOrder() {
  static std::array<unsigned char, 256> const order = [] {
    std::array<unsigned char, 256> list{};
    std::size_t next = 0;
    for (int byte = 0; byte < 256; ++byte) {
      if (_isPrintableByte(byte)) list[next++] = static_cast<unsigned char>(byte);
    }
    for (int byte = 0; byte < 256; ++byte) {
      if (!_isPrintableByte(byte)) list[next++] = static_cast<unsigned char>(byte);
    }
    return list;
  }();
  return order;
}

std::array<std::string, 256> const& byteEncoder() {
  static std::array<std::string, 256> const encoder = [] {
    std::array<std::string, 256> table;
    unsigned other = 0;
    for (unsigned char const byte : byteOrder()) {
      table[byte] = _utf8(_isPrintableByte(byte) ? byte : 256 + other++);
    }
    return table;
  }();
  return encoder;
}

std::pair<std::size_t, std::size_t> nextWord(std::string_view text, std::size_t from) {
  std::size_t const size = text.size();
  for (std::size_t at = from; at < size; ++at) {
    if (std::size_t const length = _contraction(text, at)) {
      return {at, at + length};
    }
    auto const c = static_cast<unsigned char>(text[at]);
    std::size_t end = at + 1;
    if (_isLetter(c)) {
      while (end < size && _isLetter(static_cast<unsigned char>(text[end]))) ++end;
      return {at, end};
    }
    if (_isDigit(c)) {
      return {at, end};
    }
    if (!_isSpace(c) && !_isWord(c)) {
      while (end < size) {
        auto const d = static_cast<unsigned char>(text[end]);
        if (_isSpace(d) || _isWord(d)) break;
        ++end;
      }
      return {at, end};
    }
    // White space and the underscore match no alternative.
  }
  return {std::string_view::npos, std::string_view::npos};
}

}  // namespace detail

std::string Tokenizer::detokenize(std::vector<int> const& /*tokens*/) const { return {}; }

std::string removeExtraWhitespace(std::string const& text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  std::size_t const size = text.size();
  std::size_t at = 0;
  while (at < size && text[at] == ' ') ++at;
  while (at < size) {
    if (text[at] != ' ') {
      cleaned.push_back(text[at++]);
      continue;
    }
    std::size_t end = at;
    while (end < size && text[end] == ' ') ++end;
    if (end == size) break;
    // One space stays; a longer inner run becomes one.
    cleaned.push_back(' ');
    at = end;
  }
  return cleaned;
}

std::pair<std::string, std::string> splitToPair(std::string const& line) {
  std::size_t const space = line.find(' ');
  if (space == std::string::npos) {
    throw std::runtime_error(texts::expectedWhitespace(line));
  }
  return {line.substr(0, space), line.substr(space + 1)};
}

std::vector<std::string> split(std::string const& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && detail::_isSpace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && !detail::_isSpace(static_cast<unsigned char>(text[end]))) ++end;
    if (end > at) words.emplace_back(text, at, end - at);
    at = end;
  }
  return words;
}

StringPairSet getPairs(std::vector<std::string> const& symbols) {
  StringPairSet pairs;
  for (std::size_t i = 1; i < symbols.size(); ++i) {
    pairs.emplace(symbols[i - 1], symbols[i]);
  }
  return pairs;
}

std::vector<std::string> determineTokens(std::string const& text) {
  std::vector<std::string> tokens;
  for (auto word = detail::nextWord(text, /*from=*/0); word.first != std::string_view::npos;
       word = detail::nextWord(text, word.second)) {
    tokens.emplace_back(text, word.first, word.second - word.first);
  }
  return tokens;
}

std::vector<std::string> tokenToWord(std::string const& token, bool const& endOfWord) {
  std::vector<std::string> symbols;
  for (std::size_t at = 0; at < token.size();) {
    std::size_t end = at + 1;
    // UTF-8 continuation bytes stay with the character they continue.
    while (end < token.size() && (static_cast<unsigned char>(token[end]) & 0xC0) == 0x80) ++end;
    symbols.emplace_back(token, at, end - at);
    at = end;
  }
  if (endOfWord && !symbols.empty()) {
    symbols.back() += texts::kEndOfWord;
  }
  return symbols;
}

void enforceContextLength(std::vector<int>& tokens, int const& contextLength, bool const& truncate,
                          int const& endToken, int const& padToken) {
  if (contextLength < 1) {
    return;
  }
  auto const length = static_cast<std::size_t>(contextLength);
  if (tokens.size() < length) {
    tokens.push_back(endToken);
    tokens.resize(length, padToken);
    return;
  }
  if (!truncate) {
    throw std::runtime_error(std::string(texts::kInputTooLong));
  }
  tokens.resize(length - 1);
  tokens.push_back(endToken);
}

}  // namespace qor::nlp
