#pragma once

// Statements written as patterns: fixed text with {NAME} fields that fill()
// replaces. Both functions hold no state and may run on any thread.

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace qor::tessiv::tools::detail {

using Field = std::pair<std::string_view, std::string_view>;

// The pattern with every "{NAME}" replaced by the value of NAME. Values are
// put in as they are and never scanned for fields themselves. Throws
// std::logic_error for a field without a value or an unclosed brace.
std::string fill(std::string_view pattern, std::initializer_list<Field> fields);

// The text with every single quote doubled, for a name written between single
// quotes in a statement.
std::string quoted(std::string_view text);

}  // namespace qor::tessiv::tools::detail
