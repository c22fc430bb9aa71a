// Every analysis plug-in loads by its name from its kind's folder and
// reports its name and version, which the engine stores.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "PluginTestSupport.hpp"

namespace qor::algorithms {
namespace plugin_loading_by_name_test {

// The name and version a loaded plug-in reports about itself.
struct Identity {
  std::string name;
  std::int32_t major;
  std::int32_t minor;
};

// Loads a new plug-in of kind T by name and reads back its identity; for a mapper, loadPlugin uses
// the "Feature" key.
template <typename T>
Identity _identityOf(std::string const& name) {
  auto const plugin = testing::loadPlugin<T>(name);
  return {plugin->getName(), plugin->getMajorVersion(), plugin->getMinorVersion()};
}

// One expected identity, together with the loader for its plug-in kind.
struct LoadCase {
  std::function<Identity(std::string const&)> load;
  std::string name;
  std::int32_t major;
  std::int32_t minor;
};

TEST(PluginLoadingByNameTest, EachPluginLoadsWithItsNameAndVersion) {
  // Each kind's template instance is taken as a function and stored in a std::function, so one
  // table can hold plug-ins of all five kinds.
  auto const segmenter = _identityOf<segmentation::Segmenter>;
  auto const extractor = _identityOf<fe::FeatureExtractor>;
  auto const mapper = _identityOf<mapping::bitcodes::Mapper>;
  auto const tagger = _identityOf<tagging::Tagger>;
  auto const encoder = _identityOf<text_encoder::TextEncoder>;
  // clang-format off
  LoadCase const cases[] = {
      {segmenter, "WholeImageSegmenter",       1, 0},
      {segmenter, "NineCellSegmenter",         1, 0},
      {segmenter, "FourCellCenterSegmenter",   1, 0},
      {segmenter, "WideWindowSegmenter",       1, 0},
      {segmenter, "FaceRegionSegmenter",       1, 0},
      {extractor, "ColorHistogramExtractor",   1, 0},
      {extractor, "ExternalFaceExtractor",     1, 0},
      {extractor, "SceneEmbeddingExtractor",   1, 0},
      {extractor, "FaceIdentityExtractor",     1, 0},
      {mapper,    "LevelHashMapper",           1, 0},
      {mapper,    "LevelHashMapperNormalized", 1, 0},
      {tagger,    "BrightnessTagger",          1, 0},
      {tagger,    "PictureTraitTagger",        1, 0},
      {tagger,    "ColorPaletteTagger",        1, 1},
      {tagger,    "AppealTagger",              1, 0},
      {tagger,    "SceneContentTagger",        2, 0},
      {tagger,    "FocusCheckTagger",          1, 0},
      {tagger,    "BlurLevelTagger",           1, 0},
      {encoder,   "PromptEncoder",             1, 0},
      {tagger,    "PortraitTagger",            1, 0},
  };
  // clang-format on
  for (LoadCase const& c : cases) {
    // A plug-in that is missing from its kind's folder makes loading fail; otherwise a mismatch is
    // reported with the plug-in's name.
    Identity const identity = c.load(c.name);
    EXPECT_EQ(identity.name, c.name);
    EXPECT_EQ(identity.major, c.major) << c.name;
    EXPECT_EQ(identity.minor, c.minor) << c.name;
  }
}

}  // namespace plugin_loading_by_name_test
}  // namespace qor::algorithms
