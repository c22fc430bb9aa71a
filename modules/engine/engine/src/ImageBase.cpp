#include "qor/tessiv/engine/ImageBase.hpp"

#include <utility>

#include "qor/independent/FileUri.hpp"

namespace qor::tessiv::engine {

// A file URI is kept in the one spelling photos are stored and compared
// under (scheme "file", no "localhost" host), so that "FILE:///x" and
// "file://localhost/x" name the photo "file:///x" names; every other URI is
// kept as given.
ImageBase::ImageBase(std::string const& fileUri)
    : fileUri_(independent::canonicalFileUri(fileUri)), hasFileUri_(true) {}

ImageBase::ImageBase(unsigned long long const& customId)
    : customId_(customId), hasCustomId_(true) {}

ImageBase::ImageBase(std::string const& fileUri, unsigned long long const& customId)
    : fileUri_(independent::canonicalFileUri(fileUri)),
      customId_(customId),
      hasFileUri_(true),
      hasCustomId_(true) {}

void ImageBase::setCustomId(unsigned long long const& customId) {
  customId_ = customId;
  hasCustomId_ = true;
}

void ImageBase::setImageProperties(ImageProperties const& imageProperties) {
  imageProperties_ = imageProperties;
}

void ImageBase::setImageProperties(ImageProperties&& imageProperties) {
  imageProperties_ = std::move(imageProperties);
}

void ImageBase::setImageRegion(
    std::shared_ptr<algorithms::segmentation::ImageRegion> const& region) {
  imageRegion_ = region;
}

void ImageBase::setImageRegion(std::shared_ptr<algorithms::segmentation::ImageRegion>&& region) {
  imageRegion_ = std::move(region);
}

std::string ImageBase::getName() const {
  if (hasCustomId_) {
    return std::to_string(customId_);
  }
  return "\"" + fileUri_ + "\"";
}

// Images with a custom id sort before images without one. Comparing an id's
// decimal text with a URI byte by byte would give the same answer for every
// URI that begins with a scheme letter, but it is no ordering at all for URIs
// that are empty or begin with a digit (then "10" < "5x" < "7" < "10"), and
// the image lock set must never see such a key order.
bool ImageBase::operator<(ImageBase const& other) const {
  if (hasCustomId_ != other.hasCustomId_) {
    return hasCustomId_;
  }
  if (hasCustomId_) {
    return customId_ < other.customId_;
  }
  // std::string compares as unsigned bytes, a proper prefix first.
  return fileUri_ < other.fileUri_;
}

}  // namespace qor::tessiv::engine
