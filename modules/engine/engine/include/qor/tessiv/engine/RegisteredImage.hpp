#pragma once

#include "qor/tessiv/engine/ImageBase.hpp"

namespace qor::tessiv::engine {

// A photo that is (or is expected to be) registered in the engine database.
class RegisteredImage : public ImageBase {
 public:
  using ImageBase::ImageBase;

  bool operator<(RegisteredImage const& other) const { return ImageBase::operator<(other); }
};

}  // namespace qor::tessiv::engine
