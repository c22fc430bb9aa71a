#pragma once

#include <string>

#include "qor/tessiv/engine/ImageBase.hpp"

namespace qor::tessiv::engine {

// A second URI under which a photo's pixels are read. Requests keep aliases in
// a map from the photo's own file URI to the alias.
class ImageAlias : public ImageBase {
 public:
  explicit ImageAlias(std::string const& fileUri) : ImageBase(fileUri) {}
};

}  // namespace qor::tessiv::engine
