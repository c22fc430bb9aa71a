#pragma once

#include <memory>
#include <string>

namespace qor::algorithms::segmentation {
class ImageRegion;
}

namespace qor::tessiv::engine {

// One region of a photo in its stored form: the segmenter that produced it,
// its type code, its index among that segmenter's regions of the photo, and
// the region as serialised text.
class RegionInfo {
 public:
  RegionInfo(std::string segmenterType, unsigned int regionType, int localIndex,
             std::string const& regionData);

  // Takes segmenter, type and local index from the region and the data from
  // its serialisation; a failure of the serialisation propagates.
  explicit RegionInfo(std::shared_ptr<algorithms::segmentation::ImageRegion const> const& region);

  // A copy, so changing it leaves the record unchanged.
  std::string segmenterType() const { return segmenterType_; }
  unsigned int const& regionType() const { return regionType_; }
  int const& localIndex() const { return localIndex_; }
  std::string const& regionData() const { return regionData_; }

 private:
  std::string segmenterType_;
  unsigned int regionType_;
  int localIndex_;
  std::string regionData_;
};

}  // namespace qor::tessiv::engine
