/*
 * Reads JSON files into a Boost property tree and returns either the top-level members as text
 * pairs or chosen members as 32-bit integers. Each call parses the whole file again through _read,
 * and read_json's errors pass through unchanged. readInt32Members sends every value through
 * toInt32, so a number and a string holding the same digits read alike.
 */
#include "JsonFile.hpp"

#include <charconv>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace qor::nlp::json {

namespace {

boost::property_tree::ptree _read(std::string const& path) {
  boost::property_tree::ptree tree;
  boost::property_tree::read_json(path, tree);
  return tree;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> readMembers(std::string const& path) {
  std::vector<std::pair<std::string, std::string>> members;
  for (auto const& [name, value] : _read(path)) {
    members.emplace_back(name, value.data());
  }
  return members;
}

std::vector<std::int32_t> readInt32Members(std::string const& path,
                                           std::vector<std::string> const& keys) {
  boost::property_tree::ptree const tree = _read(path);
  std::vector<std::int32_t> values;
  // Each key is a literal member name: the path separator '\0' keeps a key such as "a.b" from
  // being looked up as member b of member a.
  for (std::string const& key : keys) {
    // get_child refuses a missing key with the reader's "No such node".
    values.push_back(
        toInt32(tree.get_child(boost::property_tree::ptree::path_type(key, '\0')).data()));
  }
  return values;
}

std::int32_t toInt32(std::string const& text) {
  std::int32_t value = 0;
  char const* const first = text.data();
  char const* const last = first + text.size();
  // from_chars takes the minus sign and digits only and never a locale.
  auto const [end, error] = std::from_chars(first, last, value);
  // A partial parse is refused through end != last: "12a" stops at 'a'. "2147483648" fails with
  // result_out_of_range, while "-2147483648" is accepted.
  if (text.empty() || error != std::errc() || end != last) {
    throw boost::property_tree::ptree_bad_data(
        "conversion of data to type \"int32\" failed: '" + text + "'", text);
  }
  return value;
}

}  // namespace qor::nlp::json
