/*
 * Builds SQL text from patterns in a single left-to-right scan, and doubles single quotes for
 * names placed between them.
 */
#include "StatementPattern.hpp"

#include <algorithm>
#include <stdexcept>

namespace qor::tessiv::tools::detail {

std::string fill(std::string_view pattern, std::initializer_list<Field> fields) {
  std::string text;
  text.reserve(pattern.size());
  std::size_t position = 0;
  while (position < pattern.size()) {
    std::size_t const open = pattern.find('{', position);
    // When no brace is left, open is npos and the substring runs to the end, so the tail is kept
    // before the loop stops.
    text.append(pattern.substr(position, open - position));
    if (open == std::string_view::npos) break;
    std::size_t const close = pattern.find('}', open);
    if (close == std::string_view::npos) {
      throw std::logic_error("statement pattern: unclosed field in: " + std::string(pattern));
    }
    std::string_view const name = pattern.substr(open + 1, close - open - 1);
    // Every '{' opens a field, and with duplicate names the first value wins; "a{X}b" with X = "1"
    // gives "a1b".
    auto const field = std::find_if(fields.begin(), fields.end(),
                                    [name](Field const& f) { return f.first == name; });
    if (field == fields.end()) {
      throw std::logic_error("statement pattern: no value for {" + std::string(name) + "}");
    }
    text.append(field->second);
    position = close + 1;
  }
  return text;
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char const c : text) {
    out.push_back(c);
    // For example, it's becomes it''s.
    if (c == '\'') out.push_back('\'');
  }
  return out;
}

}  // namespace qor::tessiv::tools::detail
