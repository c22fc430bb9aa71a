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

 protected:
  /// What kind of region set the segmenter makes, set by its constructor:
  /// 0 the whole image, 1 a fixed grid, 2 windows or faces that depend on
  /// the image. Not read by the framework; it keeps its place in the layout
  /// shared with the plug-ins.
  std::int32_t regionSetKind_ = 0;
};

}  // namespace qor::algorithms::segmentation
