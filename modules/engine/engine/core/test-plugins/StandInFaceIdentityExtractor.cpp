// A stand-in for the face-identity extractor, answering to
// "FaceIdentityExtractor" (version 1.0): one descriptor per region of the
// segmenter its parameter "FACE_REGION_SEGMENTER" names ("FaceRegionSegmenter"
// without it), the region's bounding rectangle (x, y, width, height), so a
// test can tell which region was described.

#include <memory>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "StandInParameters.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace {

class StandInFaceIdentityExtractor : public qor::algorithms::fe::FeatureExtractor {
 public:
  StandInFaceIdentityExtractor() : FeatureExtractor("FaceIdentityExtractor", 1, 0) {
    setDescriptorLength(4);
  }

  void setPluginParameters(qor::algorithms::PluginParameters const& parameters) override {
    std::string const segmenter =
        qor::testing::standInParameter(parameters, getName(), "FACE_REGION_SEGMENTER");
    segmenterNames_ = {segmenter.empty() ? "FaceRegionSegmenter" : segmenter};
  }

  std::vector<qor::algorithms::fe::LocalizedDescriptorResult<float>> compute(
      qor::algorithms::misc::ImageWrapper& imageWrapper) const override {
    std::vector<qor::algorithms::fe::LocalizedDescriptorResult<float>> results;
    for (auto const& region : imageWrapper.getImageRegions(segmenterNames_.front())) {
      cv::Rect_<float> const bounds = region->getBoundingRectangle();
      results.emplace_back(region->getGlobalIndex(),
                           qor::algorithms::fe::Descriptor<float>(
                               {bounds.x, bounds.y, bounds.width, bounds.height}));
    }
    return results;
  }
};

std::shared_ptr<qor::algorithms::fe::FeatureExtractor> _create() {
  return std::make_shared<StandInFaceIdentityExtractor>();
}

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
