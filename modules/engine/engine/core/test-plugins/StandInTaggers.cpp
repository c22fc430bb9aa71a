// Stand-ins for the taggers the server's handlers name, one source built once
// per name (QOR_STAND_IN_NAME, version 1.0): every region of one segmenter
// gets the same fixed tags. Parameters of the plug-in's own entry:
//   TAGS       "<name>:<confidence>" pairs separated by ","; the build's
//              QOR_STAND_IN_TAGS without it;
//   SEGMENTER  the segmenter whose regions are tagged (the engine runs it
//              first); the build's QOR_STAND_IN_SEGMENTER without it;
// and the switches SKIP_WHILE, FAIL_WHILE, HOLD_WHILE and NETWORK
// (StandInSwitches).

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "StandInParameters.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"

namespace {

namespace tagging = qor::algorithms::tagging;

class StandInTagger : public tagging::Tagger {
 public:
  StandInTagger() : Tagger(QOR_STAND_IN_NAME, 1, 0) {
    tags_ = qor::testing::standInTags(QOR_STAND_IN_TAGS);
  }

  void setPluginParameters(qor::algorithms::PluginParameters const& parameters) override {
    switches_.read(parameters, getName());
    std::string const tags = qor::testing::standInParameter(parameters, getName(), "TAGS");
    tags_ = qor::testing::standInTags(tags.empty() ? QOR_STAND_IN_TAGS : tags);
    std::string const segmenter =
        qor::testing::standInParameter(parameters, getName(), "SEGMENTER");
    segmenterNames_ = {segmenter.empty() ? QOR_STAND_IN_SEGMENTER : segmenter};
  }

  std::vector<tagging::LocalizedAnnotationResult> annotate(
      qor::algorithms::misc::ImageWrapper& imageWrapper) const override {
    switches_.apply();
    std::vector<tagging::LocalizedAnnotationResult> results;
    for (auto const& region : imageWrapper.getImageRegions(segmenterNames_.front())) {
      results.emplace_back(region->getGlobalIndex(), tags_);
    }
    return results;
  }

  std::set<std::string> getAnnotations() const override {
    return qor::testing::standInTagNames(tags_);
  }

 private:
  std::vector<tagging::AnnotationResult> tags_;
  qor::testing::StandInSwitches switches_;
};

std::shared_ptr<tagging::Tagger> _create() { return std::make_shared<StandInTagger>(); }

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
