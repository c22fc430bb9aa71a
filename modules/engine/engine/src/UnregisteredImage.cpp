/*
 * Keeps a photo's bytes behind a shared vector created on demand. imageData() creates an empty
 * vector when none exists, and hasImageData is false both when the data is absent and when it is
 * empty.
 */
#include "qor/tessiv/engine/UnregisteredImage.hpp"

namespace qor::tessiv::engine {

std::vector<unsigned char> const& UnregisteredImage::imageData() const {
  if (!imageData_) {
    imageData_ = std::make_shared<std::vector<unsigned char>>();
  }
  return *imageData_;
}

// When a vector exists its contents are overwritten in place, so every copy that shares this
// pointer sees the new bytes.
void UnregisteredImage::addImageData(std::vector<unsigned char> const& imageData) {
  if (!imageData_) {
    imageData_ = std::make_shared<std::vector<unsigned char>>(imageData);
  } else {
    *imageData_ = imageData;
  }
}

bool UnregisteredImage::hasImageData() const { return imageData_ && !imageData_->empty(); }

}  // namespace qor::tessiv::engine
