#pragma once

#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"

namespace qor::tessiv::engine {

// A photo found by a search, with its similarity value.
class ImageResult {
 public:
  ImageResult(RegisteredImage const& registeredImage, double const& similarityValue)
      : registeredImage_(registeredImage), similarityValue_(similarityValue) {}

  RegisteredImage const& registeredImage() const { return registeredImage_; }
  double const& similarityValue() const { return similarityValue_; }

 private:
  RegisteredImage registeredImage_;
  double similarityValue_;
};

// A member of a duplicate group, marked with the input sets it came from (a
// photo may be in both).
class DuplicateImageResult : public ImageResult {
 public:
  DuplicateImageResult(RegisteredImage const& registeredImage, double const& similarityValue,
                       bool const& fromSource, bool const& fromDestination)
      : ImageResult(registeredImage, similarityValue),
        fromSource_(fromSource),
        fromDestination_(fromDestination) {}

  bool fromSource() const { return fromSource_; }
  bool fromDestination() const { return fromDestination_; }

 private:
  bool fromSource_;
  bool fromDestination_;
};

// A photo found by a face or region search: the regions that matched and the
// similarity value.
class ImageRegionResult {
 public:
  ImageRegionResult(RegisteredImage const& registeredImage,
                    std::vector<unsigned long long> const& registeredImageRegions,
                    double const& similarityValue)
      : registeredImage_(registeredImage),
        registeredImageRegions_(registeredImageRegions),
        similarityValue_(similarityValue) {}

  RegisteredImage const& registeredImage() const { return registeredImage_; }
  std::vector<unsigned long long> const& registeredImageRegions() const {
    return registeredImageRegions_;
  }
  double const& similarityValue() const { return similarityValue_; }

 private:
  RegisteredImage registeredImage_;
  std::vector<unsigned long long> registeredImageRegions_;
  double similarityValue_;
};

}  // namespace qor::tessiv::engine
