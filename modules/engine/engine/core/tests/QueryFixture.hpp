#pragma once

// What the tests of the queries, edits and analysis on request share: an
// engine with the whole-image segmenter, the stand-in face plug-ins, the
// core's automated tagger and the two region taggers, and photos stored
// through the engine's own operations.

#include <string>
#include <vector>

#include "EngineFixture.hpp"
#include "StoredPhotos.hpp"

namespace qor::tessiv::testing {

using PluginVersionList = engine::database::operations::PluginVersionList;

class QueryTest : public EngineTest {
 protected:
  EngineSettings querySettings() const {
    EngineSettings s = settings();
    s.segmenters = {"WholeImageSegmenter", "FaceRegionSegmenter"};
    s.featureTypes = {"FaceIdentityExtractor"};
    s.automatedTaggers = {"CoreTestTagger"};
    s.recommendationTaggers = {"CoreTestRegionTaggerA", "CoreTestRegionTaggerB"};
    return s;
  }

  // Every plug-in of querySettings() with its version, and the custom taggers.
  static PluginVersionList allPlugins() {
    return {{"WholeImageSegmenter", {1, 0}},   {"FaceRegionSegmenter", {1, 0}},
            {"FaceIdentityExtractor", {1, 0}}, {"CoreTestTagger", {3, 4}},
            {"CustomTagger", {0, 0}},          {"CustomPersonTagger", {0, 0}}};
  }

  // The id of the stored region whose data is the region's text.
  std::string regionIdOf(SharedRegion const& region) const {
    return value("SELECT id FROM regions WHERE region_data = '" +
                 segmentation::serializeImageRegion(region) + "'");
  }
  unsigned long long idOf(SharedRegion const& region) const {
    return std::stoull(regionIdOf(region));
  }
};

inline engine::TaggingResult tag(std::string const& annotation, float confidence,
                                 std::string const& tagger = "CoreTestTagger") {
  return engine::TaggingResult(annotation, confidence, tagger);
}

}  // namespace qor::tessiv::testing
