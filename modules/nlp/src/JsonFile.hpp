#pragma once

// The JSON files of the tokenizers and the translator, read with
// Boost.PropertyTree, which stays inside JsonFile.cpp. Errors are the JSON
// reader's (std::runtime_error whose text begins with the file's name) and
// the conversion error of a value that is not a 32-bit integer.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qor::nlp::json {

// The members of the file's top-level object in file order: (name, value as
// text); an object or array value reads as the empty text.
std::vector<std::pair<std::string, std::string>> readMembers(std::string const& path);

// The values of `keys`, in order, each a JSON number without fraction or
// exponent (or a string holding one) that fits 32 bits. A missing key or
// another value is refused with the reader's path or conversion error.
std::vector<std::int32_t> readInt32Members(std::string const& path,
                                           std::vector<std::string> const& keys);

// `text` as a 32-bit integer: an optional minus sign and decimal digits,
// nothing else, whatever the process locale; otherwise the conversion error
// naming `text`.
std::int32_t toInt32(std::string const& text);

}  // namespace qor::nlp::json
