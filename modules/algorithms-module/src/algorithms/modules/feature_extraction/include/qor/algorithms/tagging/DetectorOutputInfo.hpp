#pragma once

// The detector output-info file: a JSON object whose members name the
// classes of an object detector by index, {"0": "people", "1": "bicycle",
// ...}. Of two members with the same index the first wins.

#include <string>
#include <unordered_map>

namespace qor::algorithms::tagging {

/// Class index -> class name. A member name is read as std::stoi reads it
/// (leading digits; "12abc" is 12), a value by its JSON text (an object or
/// array value as the empty name). Throws the JSON reader's
/// boost::property_tree::json_parser::json_parser_error for a file that cannot be read
/// or is no JSON, std::invalid_argument for a member name without leading
/// digits (also every element of a non-empty top-level array),
/// std::out_of_range for an index beyond the int range.
std::unordered_map<int, std::string> parseOutputInfo(std::string const& path);

}  // namespace qor::algorithms::tagging
