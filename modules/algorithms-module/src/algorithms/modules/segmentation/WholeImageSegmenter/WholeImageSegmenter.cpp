// The segmenter plug-in "WholeImageSegmenter": one region, the whole picture,
// with global index 1, added to every image.

#include <memory>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/segmentation/FixedRegionSegmenter.hpp"

namespace qor::algorithms::segmentation {

class WholeImageSegmenter : public FixedRegionSegmenter {
 public:
  WholeImageSegmenter()
      : FixedRegionSegmenter("WholeImageSegmenter", /*regionSetKind=*/0,
                             {{0.0f, 0.0f, 1.0f, 1.0f, 1}}) {}
};

std::shared_ptr<Segmenter> createWholeImageSegmenter() {
  return std::make_shared<WholeImageSegmenter>();
}

}  // namespace qor::algorithms::segmentation

BOOST_DLL_ALIAS(qor::algorithms::segmentation::createWholeImageSegmenter, create_plugin_object)
