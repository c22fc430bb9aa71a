#pragma once

// The byte tables and the word scanner that the tokenizer helpers and the BPE
// tokenizer share. Read-only after first use; safe from any thread.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace qor::nlp::detail {

// The byte order list: the 188 printable bytes 33-126, 161-172, 174-255, then
// the other 68 in increasing order (0-32, 127-160, 173).
std::array<unsigned char, 256> const& byteOrder();

// The byte encoder: byte b of the printable group maps to the character of
// code point b, the k-th byte of the other group to code point 256 + k; each
// stored UTF-8 encoded. No character it produces is white space.
std::array<std::string, 256> const& byteEncoder();

// The next match of the word pattern "'s|'t|'re|'ve|'m|'ll|'d|[a-zA-Z]+|\d|
// [^\s\w\d]+" (ECMAScript, C locale, over bytes) that begins at or after
// `from`, as the span [first, second); {npos, npos} when there is none. At
// each position the alternatives are tried in order and the first that
// matches is taken, as the regular-expression engine does.
std::pair<std::size_t, std::size_t> nextWord(std::string_view text, std::size_t from);

}  // namespace qor::nlp::detail
