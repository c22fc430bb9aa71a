// Stand-ins for the feature extractors the server's handlers name, one source
// built once per name (QOR_STAND_IN_NAME, version 1.0): one fixed descriptor
// for every region of the whole-image segmenter. Parameters of the plug-in's
// own entry:
//   DESCRIPTOR             the values, separated by blanks ("1 0 0 0"
//                          without it), which also fix the length;
//   WHOLE_IMAGE_SEGMENTER  the segmenter ("WholeImageSegmenter" without it);
// and the switches SKIP_WHILE, FAIL_WHILE, HOLD_WHILE and NETWORK
// (StandInSwitches).

#include <memory>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "StandInParameters.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace {

namespace fe = qor::algorithms::fe;

class StandInExtractor : public fe::FeatureExtractor {
 public:
  StandInExtractor() : FeatureExtractor(QOR_STAND_IN_NAME, 1, 0) { setDescriptorLength(4); }

  void setPluginParameters(qor::algorithms::PluginParameters const& parameters) override {
    switches_.read(parameters, getName());
    std::string const segmenter =
        qor::testing::standInParameter(parameters, getName(), "WHOLE_IMAGE_SEGMENTER");
    segmenterNames_ = {segmenter.empty() ? "WholeImageSegmenter" : segmenter};
    values_ = qor::testing::standInValues(
        qor::testing::standInParameter(parameters, getName(), "DESCRIPTOR"), "1 0 0 0");
    setDescriptorLength(static_cast<std::int32_t>(values_.size()));
  }

  std::vector<fe::LocalizedDescriptorResult<float>> compute(
      qor::algorithms::misc::ImageWrapper& imageWrapper) const override {
    switches_.apply();
    std::vector<fe::LocalizedDescriptorResult<float>> results;
    for (auto const& region : imageWrapper.getImageRegions(segmenterNames_.front())) {
      results.emplace_back(region->getGlobalIndex(), fe::Descriptor<float>(values_));
    }
    return results;
  }

 private:
  std::vector<float> values_{1.0F, 0.0F, 0.0F, 0.0F};
  qor::testing::StandInSwitches switches_;
};

std::shared_ptr<fe::FeatureExtractor> _create() { return std::make_shared<StandInExtractor>(); }

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
