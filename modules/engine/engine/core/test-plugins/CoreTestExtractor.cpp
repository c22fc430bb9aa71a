// A feature extractor for the engine core's tests: version 2.1, computes
// nothing.

#include <memory>
#include <vector>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/fe/FeatureExtractor.hpp"

namespace {

// A minimal FeatureExtractor: it ignores its parameters, and every compute call returns an empty
// result list for any photo.
class CoreTestExtractor : public qor::algorithms::fe::FeatureExtractor {
 public:
  CoreTestExtractor() : FeatureExtractor("CoreTestExtractor", 2, 1) {}
  void setPluginParameters(const qor::algorithms::PluginParameters& /*parameters*/) override {}
  std::vector<qor::algorithms::fe::LocalizedDescriptorResult<float>> compute(
      qor::algorithms::misc::ImageWrapper& /*imageWrapper*/) const override {
    return {};
  }
};

// Plug-in factory, exported as create_plugin_object; each call returns a new instance.
std::shared_ptr<qor::algorithms::fe::FeatureExtractor> _create() {
  return std::make_shared<CoreTestExtractor>();
}

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
