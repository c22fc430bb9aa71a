/*
 * Reads a JSON object of decimal class numbers mapped to names into an int-to-string map.
 */
#include "qor/algorithms/tagging/DetectorOutputInfo.hpp"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace qor::algorithms::tagging {

std::unordered_map<int, std::string> parseOutputInfo(std::string const& path) {
  boost::property_tree::ptree tree;
  boost::property_tree::read_json(path, tree);
  std::unordered_map<int, std::string> classes;
  for (auto const& [name, value] : tree) {
    // std::stoi throws on a key with no leading number. When keys such as "1" and "01" give the
    // same number, emplace keeps the first.
    classes.emplace(std::stoi(name, nullptr, 10), value.get_value<std::string>());
  }
  return classes;
}

}  // namespace qor::algorithms::tagging
