#pragma once

// The segmenter plug-in interface (loaded from "segmentationPlugins").

#include <cstdint>
#include <string>

#include "qor/algorithms/Module.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"

namespace qor::algorithms::segmentation {

/// Adds image regions to an image. Segmenters run before every other plug-in
/// of an image, so their regions are on the wrapper when the others run.
class Segmenter : public Module {
 public:
  Segmenter(const std::string& name, const std::int32_t& majorVersion,
            const std::int32_t& minorVersion);
  ~Segmenter() override;

  /// Adds the segmenter's regions to `imageWrapper` (addImageRegion). Const
  /// and callable for several images at once.
  virtual void segment(misc::ImageWrapper& imageWrapper) const = 0;
};

}  // namespace qor::algorithms::segmentation
