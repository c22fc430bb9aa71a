#pragma once

// Reading the parameters of the stand-in plug-ins: lists separated by a
// character, numbers in the classic locale.

#include <sstream>
#include <string>
#include <vector>

#include "qor/algorithms/PluginParameters.hpp"

namespace qor::testing {

// The value of `key` in the plug-in's own entry, empty when either is absent.
inline std::string standInParameter(qor::algorithms::PluginParameters const& parameters,
                                    std::string const& plugin, std::string const& key) {
  auto const own = parameters.find(plugin);
  if (own == parameters.end()) return {};
  auto const value = own->second.find(key);
  return value == own->second.end() ? std::string() : value->second;
}

// The non-empty pieces of `text` between `separator`s.
inline std::vector<std::string> standInSplit(std::string const& text, char separator) {
  std::vector<std::string> pieces;
  std::stringstream in(text);
  for (std::string piece; std::getline(in, piece, separator);) {
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

// A stream that reads numbers with "." as the decimal point whatever the
// process locale is.
inline std::istringstream standInNumbers(std::string const& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  return in;
}

}  // namespace qor::testing
