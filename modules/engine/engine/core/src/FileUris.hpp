#pragma once

// Folder URIs as the file queries and file moves take them.

#include <string>
#include <vector>

#include "QueryTexts.hpp"
#include "qor/independent/FileUri.hpp"

namespace qor::tessiv::engine {

// Whether the URI starts with "file://" once in its canonical spelling (the
// scheme in any case).
inline bool _hasFileScheme(std::string const& uri) {
  std::string const canonical = independent::canonicalFileUri(uri);
  return canonical.compare(0, texts::kFileScheme.size(), texts::kFileScheme) == 0;
}

// The folder URI in the canonical spelling photos are stored under, ending in
// a separator ("/" appended unless it ends in "/" or "\"), so that a folder
// does not match a sibling that begins with its name.
inline std::string _asFolder(std::string const& folder) {
  std::string uri = independent::canonicalFileUri(folder);
  if (uri.empty() || (uri.back() != '/' && uri.back() != '\\')) uri += '/';
  return uri;
}

// The URIs in the canonical spelling photos are stored under.
inline std::vector<std::string> _canonicalUris(std::vector<std::string> const& uris) {
  std::vector<std::string> canonical;
  canonical.reserve(uris.size());
  for (std::string const& uri : uris) canonical.push_back(independent::canonicalFileUri(uri));
  return canonical;
}

}  // namespace qor::tessiv::engine
