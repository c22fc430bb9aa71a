#pragma once

// Folder URIs as the file queries and file moves take them.

#include <string>

#include "QueryTexts.hpp"

namespace qor::tessiv::engine {

// Whether the URI starts with "file://" (as written, case and all).
inline bool _hasFileScheme(std::string const& uri) {
  return uri.compare(0, texts::kFileScheme.size(), texts::kFileScheme) == 0;
}

// The folder URI ending in a separator ("/" appended unless it ends in "/"
// or "\"), so that a folder does not match a sibling that begins with its
// name.
inline std::string _asFolder(std::string uri) {
  if (uri.empty() || (uri.back() != '/' && uri.back() != '\\')) uri += '/';
  return uri;
}

}  // namespace qor::tessiv::engine
