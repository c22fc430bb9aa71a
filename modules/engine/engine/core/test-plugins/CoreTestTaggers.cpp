// The two taggers of the engine core's tests, from one source: the automated
// tagger CoreTestTagger (version 3.4, knows "cat" and "dog") and, built with
// QOR_CORE_TEST_RECOMMENDER, the recommendation tagger CoreTestRecommender
// (version 5.6, knows "sunset").

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/tagging/Tagger.hpp"

namespace {

#if defined(QOR_CORE_TEST_RECOMMENDER)
constexpr char kName[] = "CoreTestRecommender";
constexpr int kMajor = 5;
constexpr int kMinor = 6;
std::set<std::string> const kAnnotations = {"sunset"};
#else
constexpr char kName[] = "CoreTestTagger";
constexpr int kMajor = 3;
constexpr int kMinor = 4;
std::set<std::string> const kAnnotations = {"cat", "dog"};
#endif

class CoreTestTagger : public qor::algorithms::tagging::Tagger {
 public:
  CoreTestTagger() : Tagger(kName, kMajor, kMinor) {}
  void setPluginParameters(const qor::algorithms::PluginParameters& /*parameters*/) override {}
  std::vector<qor::algorithms::tagging::LocalizedAnnotationResult> annotate(
      qor::algorithms::misc::ImageWrapper& /*imageWrapper*/) const override {
    return {};
  }
  std::set<std::string> getAnnotations() const override { return kAnnotations; }
};

std::shared_ptr<qor::algorithms::tagging::Tagger> _create() {
  return std::make_shared<CoreTestTagger>();
}

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
