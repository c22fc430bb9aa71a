// A recommendation tagger for the engine core's tests: version 5.6, knows
// "sunset".

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/tagging/Tagger.hpp"

namespace {

class CoreTestRecommender : public qor::algorithms::tagging::Tagger {
 public:
  // Name and version (5, 6) are what the loaded plug-in reports when the handler adds its row.
  CoreTestRecommender() : Tagger("CoreTestRecommender", 5, 6) {}
  void setPluginParameters(const qor::algorithms::PluginParameters& /*parameters*/) override {}
  // Returns no results for any image, so it never tags a photo; it only names the tag it knows.
  std::vector<qor::algorithms::tagging::LocalizedAnnotationResult> annotate(
      qor::algorithms::misc::ImageWrapper& /*imageWrapper*/) const override {
    return {};
  }
  std::set<std::string> getAnnotations() const override { return {"sunset"}; }
};

std::shared_ptr<qor::algorithms::tagging::Tagger> _create() {
  return std::make_shared<CoreTestRecommender>();
}

}  // namespace

// Exports _create, hidden in the anonymous namespace, as create_plugin_object, the symbol a
// Boost.DLL loader imports.
BOOST_DLL_ALIAS(_create, create_plugin_object)
