// The segmenter plug-in "FourCellCenterSegmenter": the four quarters of the
// picture and a centre cell of the same size, global indices 2 to 6, added to
// images that are neither a horizontal nor a vertical panorama.

#include <memory>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/segmentation/FixedRegionSegmenter.hpp"

namespace qor::algorithms::segmentation {

class FourCellCenterSegmenter : public FixedRegionSegmenter {
 public:
  // clang-format off
  FourCellCenterSegmenter()
      : FixedRegionSegmenter("FourCellCenterSegmenter", 1, {
            {0.0f,  0.0f,  0.5f, 0.5f, 2},  // top left
            {0.5f,  0.0f,  0.5f, 0.5f, 3},  // top right
            {0.0f,  0.5f,  0.5f, 0.5f, 4},  // bottom left
            {0.5f,  0.5f,  0.5f, 0.5f, 5},  // bottom right
            {0.25f, 0.25f, 0.5f, 0.5f, 6},  // centre
        }) {}
  // clang-format on

  void segment(misc::ImageWrapper& imageWrapper) const override {
    if (imageWrapper.isPanorama() || imageWrapper.isVerticalPanorama()) {
      return;
    }
    FixedRegionSegmenter::segment(imageWrapper);
  }
};

std::shared_ptr<Segmenter> createFourCellCenterSegmenter() {
  return std::make_shared<FourCellCenterSegmenter>();
}

}  // namespace qor::algorithms::segmentation

BOOST_DLL_ALIAS(qor::algorithms::segmentation::createFourCellCenterSegmenter, create_plugin_object)
