/*
 * Converts between local paths and file URIs and checks URI syntax, all from two tables built at
 * compile time. One table marks which byte classes each byte belongs to, and the other gives each
 * byte's hexadecimal value. pathToFileUri percent-encodes every byte outside the unchanged class,
 * and fileUriToPath decodes such escapes again. Both fileUriToPath and canonicalFileUri drop a
 * host of "localhost". isValidUri and isFileUri only look at the scheme, and isValidUri can also
 * check the rest of the URI.
 */
#include "qor/independent/FileUri.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "IndependentTexts.hpp"
#include "qor/independent/Ascii.hpp"

namespace qor::independent {

namespace {

// Byte classes, one table for all conversions and checks. Built at compile
// time, so there is nothing to initialise and every thread may read it.
enum : std::uint8_t {
  kSchemeStart = 1 << 0,  // ASCII letter
  kSchemeTail = 1 << 1,   // letter, digit, "+", ".", "-"
  kUnchanged = 1 << 2,    // written unchanged into a file URI: letter, digit, "_-+./@:?&=#"
  kRestChar = 1 << 3,     // allowed in a checked rest: kUnchanged plus "%"
};

constexpr std::array<std::uint8_t, 256> _makeByteClasses() {
  std::array<std::uint8_t, 256> classes{};
  const auto add = [&](std::string_view bytes, std::uint8_t bits) {
    for (char c : bytes) classes[static_cast<unsigned char>(c)] |= bits;
  };
  // Letters may start a scheme, while digits below may only follow the first letter.
  for (int c = 'a'; c <= 'z'; ++c) {
    classes[c] |= kSchemeStart | kSchemeTail | kUnchanged | kRestChar;
    classes[c - 'a' + 'A'] |= kSchemeStart | kSchemeTail | kUnchanged | kRestChar;
  }
  for (int c = '0'; c <= '9'; ++c) classes[c] |= kSchemeTail | kUnchanged | kRestChar;
  add("+.-", kSchemeTail);
  // The "%" byte is left out of kUnchanged, so a literal "%" in a path is itself encoded as "%25",
  // and decoding gives back the same path.
  add("_-+./@:?&=#", kUnchanged | kRestChar);
  add("%", kRestChar);
  return classes;
}

constexpr std::array<std::uint8_t, 256> kByteClasses = _makeByteClasses();

bool _is(char c, std::uint8_t bits) {
  return (kByteClasses[static_cast<unsigned char>(c)] & bits) != 0;
}

constexpr int kNotHex = -1;

constexpr std::array<std::int8_t, 256> _makeHexValues() {
  std::array<std::int8_t, 256> values{};
  // Every byte starts as kNotHex, so only the 22 hexadecimal digit characters get a value.
  for (auto& v : values) v = kNotHex;
  for (int c = '0'; c <= '9'; ++c) values[c] = static_cast<std::int8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) values[c] = static_cast<std::int8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) values[c] = static_cast<std::int8_t>(c - 'A' + 10);
  return values;
}

constexpr std::array<std::int8_t, 256> kHexValues = _makeHexValues();
constexpr char kHexDigits[] = "0123456789abcdef";

std::string _concat(std::string_view first, std::string_view second) {
  std::string text;
  text.reserve(first.size() + second.size());
  text.append(first).append(second);
  return text;
}

// Position of the first "://", or npos.
std::size_t _findSchemeSeparator(std::string_view uri) { return uri.find(texts::kSchemeSeparator); }

// Scheme and rest of the URI, as views into it.
std::pair<std::string_view, std::string_view> _trySplitUri(const std::string& uri) {
  const std::size_t separator = _findSchemeSeparator(uri);
  // isFileUri also goes through here, so it throws rather than returning false when the URI has no
  // scheme separator.
  if (separator == std::string_view::npos) {
    throw std::invalid_argument(_concat(texts::kUriInvalid, uri));
  }
  const std::string_view view(uri);
  return {view.substr(0, separator), view.substr(separator + texts::kSchemeSeparator.size())};
}

// The byte encoded by "%" and two hexadecimal digits.
char _hexToByte(std::string_view encoded) {
  // The caller passes exactly three characters, of which the first is "%". Either digit not being
  // hexadecimal throws.
  const int high = kHexValues[static_cast<unsigned char>(encoded[1])];
  const int low = kHexValues[static_cast<unsigned char>(encoded[2])];
  if (high == kNotHex || low == kNotHex) {
    throw std::invalid_argument(_concat(texts::kInvalidEncoding, encoded));
  }
  // For "%2F", the high digit is 2 and the low digit is 15, so the byte is 2*16+15 = 47.
  return static_cast<char>(high * 16 + low);
}

bool _isValidScheme(std::string_view scheme) {
  if (scheme.empty() || !_is(scheme.front(), kSchemeStart)) return false;
  for (char c : scheme.substr(1)) {
    if (!_is(c, kSchemeTail)) return false;
  }
  return true;
}

bool _isValidRest(std::string_view rest) {
  if (rest.empty()) return false;
  for (char c : rest) {
    if (!_is(c, kRestChar)) return false;
  }
  return true;
}

// The rest of a file URI without its host when that is "localhost" (in any
// case): "localhost/x" names the same file as "/x".
std::string_view _withoutLocalHost(std::string_view rest) {
  const std::size_t length = texts::kLocalHost.size();
  if (rest.size() < length || !equalsIgnoringAsciiCase(rest.substr(0, length), texts::kLocalHost)) {
    return rest;
  }
  // "localhostfoo/x" keeps its host because the character after the name is not "/". A rest of
  // just "localhost" becomes empty.
  if (rest.size() > length && rest[length] != '/') return rest;
  // The "/" after the host is kept, so the rest still starts the absolute path.
  return rest.substr(length);
}

}  // namespace

std::string pathToFileUri(const std::string& path) {
  // The first pass counts the bytes that need encoding so the result is sized exactly once. Each
  // of them takes three characters instead of one, hence the two extra per byte below.
  std::size_t encodedBytes = 0;
  for (char c : path) {
    if (!_is(c, kUnchanged)) ++encodedBytes;
  }
  std::string uri;
  uri.resize(texts::kFileUriPrefix.size() + path.size() + 2 * encodedBytes);
  char* out = uri.data();
  for (char c : texts::kFileUriPrefix) *out++ = c;
  for (char c : path) {
    if (_is(c, kUnchanged)) {
      *out++ = c;
    } else {
      // The byte is written as lower-case hexadecimal: a space (0x20) becomes "%20".
      const auto byte = static_cast<unsigned char>(c);
      *out++ = '%';
      *out++ = kHexDigits[byte >> 4];
      *out++ = kHexDigits[byte & 0x0f];
    }
  }
  return uri;
}

std::string fileUriToPath(const std::string& uri) {
  const auto [scheme, rest] = _trySplitUri(uri);
  if (!equalsIgnoringAsciiCase(scheme, texts::kFileScheme)) {
    throw std::invalid_argument(_concat(texts::kNotFileUri, uri));
  }
  // The scheme has already been compared without regard to case, so "FILE" is accepted as well.
  const std::string_view local = _withoutLocalHost(rest);
  std::string path;
  // Decoding never lengthens the text, so the input length is enough room, and the string is cut
  // to what was written at the end.
  path.resize(local.size());
  char* out = path.data();
  for (std::size_t i = 0; i < local.size();) {
    // A "%" followed by fewer than two characters is copied as it stands, so a rest ending in
    // "a%4" keeps "%4".
    if (local[i] == '%' && local.size() - i >= 3) {
      *out++ = _hexToByte(local.substr(i, 3));
      // A path ends at a NUL wherever it reaches the system: "a%00b" would
      // name the file "a".
      if (out[-1] == '\0') throw std::invalid_argument(_concat(texts::kNulInUri, uri));
      i += 3;
    } else {
      *out++ = local[i++];
    }
  }
  path.resize(static_cast<std::size_t>(out - path.data()));
  return path;
}

std::string canonicalFileUri(const std::string& uri) {
  const std::size_t separator = _findSchemeSeparator(uri);
  // A URI without a scheme separator, or with a scheme other than file, comes back unchanged. A
  // file URI gets the standard prefix and loses a "localhost" host, but its escapes are not
  // decoded.
  if (separator == std::string::npos) return uri;
  const std::string_view view(uri);
  if (!equalsIgnoringAsciiCase(view.substr(0, separator), texts::kFileScheme)) return uri;
  return _concat(texts::kFileUriPrefix,
                 _withoutLocalHost(view.substr(separator + texts::kSchemeSeparator.size())));
}

bool isValidUri(const std::string& uri, bool checkRest) {
  const std::size_t separator = _findSchemeSeparator(uri);
  if (separator == std::string::npos) return false;
  const std::string_view view(uri);
  if (!_isValidScheme(view.substr(0, separator))) return false;
  // With checkRest false, only the scheme is checked, so even an empty rest passes.
  if (!checkRest) return true;
  return _isValidRest(view.substr(separator + texts::kSchemeSeparator.size()));
}

bool isFileUri(const std::string& uri) {
  return equalsIgnoringAsciiCase(_trySplitUri(uri).first, texts::kFileScheme);
}

}  // namespace qor::independent
