#pragma once

#include <string>

namespace qor::tessiv::engine {

// A folder of photos: those whose file URIs begin with `directory`, and with
// `isRecursive` also those in its sub-folders. A plain value.
struct Directory {
  std::string directory;  // the folder's file URI
  bool isRecursive = false;
};

}  // namespace qor::tessiv::engine
