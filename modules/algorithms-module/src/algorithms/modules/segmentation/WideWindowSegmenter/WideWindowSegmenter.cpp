// The segmenter plug-in "WideWindowSegmenter": five square windows whose side
// is the short side of a panorama (width / height >= 2.5, or <= 0.4 for a
// vertical one), the first at the left (top) edge, the last at the right
// (bottom) edge, evenly spaced between. Other images get none. The windows
// take their global indices from the wrapper's counter (10001 on).

#include <memory>
#include <vector>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"

namespace qor::algorithms::segmentation {

namespace {

constexpr char const* NAME = "WideWindowSegmenter";
constexpr int WINDOWS = 5;

}  // namespace

class WideWindowSegmenter : public Segmenter {
 public:
  WideWindowSegmenter() : Segmenter(NAME, 1, 0) { regionSetKind_ = 2; }

  void segment(misc::ImageWrapper& imageWrapper) const override {
    bool const horizontal = imageWrapper.isPanorama();
    if (!horizontal && !imageWrapper.isVerticalPanorama()) {
      return;
    }
    cv::Mat const original = imageWrapper.getOriginal(/*minSide=*/0);
    float const width = static_cast<float>(original.cols);
    float const height = static_cast<float>(original.rows);
    // Side and step in relative units of the long side, in single precision.
    float const side = horizontal ? height / width : width / height;
    float const step = (1.0f - side) * 0.25f;
    std::vector<misc::ImageWrapper::RegionPointer> windows;
    windows.reserve(WINDOWS);
    for (int i = 0; i < WINDOWS; ++i) {
      float const offset = step * static_cast<float>(i);
      int const globalIndex = imageWrapper.getNextGlobalIndex();
      windows.push_back(horizontal
                            ? std::make_shared<RectangularImageRegion const>(
                                  NAME, i, globalIndex, RegionPoint{offset, 0.0f}, side, 1.0f)
                            : std::make_shared<RectangularImageRegion const>(
                                  NAME, i, globalIndex, RegionPoint{0.0f, offset}, 1.0f, side));
    }
    imageWrapper.addImageRegions(windows);
  }
};

std::shared_ptr<Segmenter> createWideWindowSegmenter() {
  return std::make_shared<WideWindowSegmenter>();
}

}  // namespace qor::algorithms::segmentation

BOOST_DLL_ALIAS(qor::algorithms::segmentation::createWideWindowSegmenter, create_plugin_object)
