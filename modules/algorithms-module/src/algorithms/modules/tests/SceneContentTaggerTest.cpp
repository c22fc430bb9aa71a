// The scene-content tagger on tiny networks whose outputs are given tables:
// its scoring rules, how it combines the heads, the detector and the
// specialised people network, and panoramas.

#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "TaggerSemantic.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/algorithms/utility/Scoring.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace scene_content_tagger_test {

using tagging::TaggerSemantic;
using utility::confidenceAboveThreshold;
using Pairs = TaggerSemantic::Pairs;

// The networks of a tagger by role; the defaults report nothing.
struct SceneNetworks {
  // Tests override one role at a time with designated initializers, for example {.detector =
  // "detector_portrait"}, and keep the quiet defaults for the other roles.
  std::string global = "global_quiet";
  std::string detectorHead = "dethead_quiet";
  std::string detector = "detector_none";
  // The default "special_first" puts every sub-classifier at its first position. The specialised
  // scoring case expects this to return "nothing found" with no pairs.
  std::string specialized = "special_first";
};

// Only the "SceneContentTagger" section is read, as the "AppealTagger" case shows. The LABELS and
// DETECTOR_OUTPUT_INFO entries are both needed, and a missing DETECTOR_OUTPUT_INFO fails with a
// map lookup error.
PluginParameters _parameters(std::string const& labels, std::string const& outputInfo) {
  return {{"SceneContentTagger",
           {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
            {"LABELS", labels},
            {"DETECTOR_OUTPUT_INFO", outputInfo}}}};
}

PluginParameters _shippedParameters() {
  return _parameters(testing::dataFile("SceneContentTagger/labels.xml"),
                     testing::dataFile("SceneContentTagger/detection/detector_output_info.json"));
}

// Eight networks are configured, each tied to one task of the tagger. Only "embedding" (224,
// output "feature_vector"), "detector" (640) and "specialized" (224) are given an input size. The
// local, bird and people heads are always quiet. ReadsItsParameters shows that a factory missing
// any task fails in setNeuralNetFactory.
misc::NeuralNetFactory& _configure(SceneNetworks const& n) {
  std::string const plugin = "SceneContentTagger";
  return testing::configureFactory({{"embedding", "embedding", 224, "feature_vector"},
                                    {"global", n.global},
                                    {"local", "local_quiet"},
                                    {"detectorHead", n.detectorHead},
                                    {"bird", "bird_quiet"},
                                    {"people", "people_quiet"},
                                    {"detector", n.detector, 640},
                                    {"specialized", n.specialized, 224}},
                                   {{{plugin, "FEATURE_EXTRACTION"}, "embedding"},
                                    {{plugin, "GLOBAL_CLASSIFIERS"}, "global"},
                                    {{plugin, "LOCAL_CLASSIFIERS"}, "local"},
                                    {{plugin, "DETECTOR_CLASSIFIERS"}, "detectorHead"},
                                    {{plugin, "BIRD_CLASSIFIERS"}, "bird"},
                                    {{plugin, "PEOPLE_CLASSIFIERS"}, "people"},
                                    {{plugin, "DETECTOR"}, "detector"},
                                    {{plugin, "SPECIALIZED_PEOPLE_CLASSIFIERS"}, "specialized"}});
}

class SceneContentTaggerTest : public ::testing::Test {
 protected:
  void TearDown() override { misc::NeuralNetFactory::instance().reset(); }

  // A set-up tagger of the static library, for its scoring members.
  static std::shared_ptr<TaggerSemantic> tagger(
      SceneNetworks const& networks = {},
      PluginParameters const& parameters = _shippedParameters()) {
    // Each call configures the singleton factory again, so the tagger is built on the networks
    // named in its own SceneNetworks.
    misc::NeuralNetFactory& factory = _configure(networks);
    auto made = std::make_shared<TaggerSemantic>();
    made->setNeuralNetFactory(&factory);
    made->setPluginParameters(parameters);
    made->loadResources();
    return made;
  }

  // Every test uses the same 1024 values of 0.25. PanoramasAreClassifiedTileByTile checks that
  // each tile's descriptor has this length too.
  static fe::Descriptor<float> embedding() {
    return fe::Descriptor<float>(std::vector<float>(1024, 0.25f));
  }

  // Tag name -> confidence of the tagger's one result for a descriptor.
  static std::map<std::string, float> tags(TaggerSemantic const& tagger, cv::Mat const& photo) {
    misc::ImageWrapper wrapper(photo);
    // The descriptor is given for region 1, so no feature network runs for the whole image.
    auto const results = tagger.annotate({{1, embedding()}}, wrapper);
    std::map<std::string, float> named;
    // A wrong number of results, or a wrong region, yields a map holding one marker entry. The
    // comparison then fails and shows that entry instead of indexing past the results.
    if (results.size() != 1 || results[0].regionIndex != 1) return {{"(not one result)", 0.0f}};
    // Keying by name keeps only the last confidence of a repeated tag name.
    for (auto const& tag : results[0].annotations) named[tag.name] = tag.confidence;
    return named;
  }

  cv::Mat const photo = cv::Mat(480, 640, CV_8UC3, cv::Scalar(40, 120, 200));
};

// The expected confidences rise linearly with the score: 0.75 + 0.24 × (score − threshold) / (1 −
// threshold), capped at 0.99. A score of 0.8 at a threshold of 0.65 gives 0.75 + 0.24 × 0.15 /
// 0.35 ≈ 0.853. Scores of 1.0 and above give 0.99, even when the threshold is 1.0 or 1.5.
TEST_F(SceneContentTaggerTest, ScoresReachingTheirThresholdRiseFromPoint75ToPoint99) {
  struct ConfidenceCase {
    float score;
    float threshold;
    float confidence;
  };
  // clang-format off
  ConfidenceCase const cases[] = {
      {0.75f, 0.75f, 0.75f},
      {1.0f,  0.75f, 0.99f},
      {1.3f,  0.75f, 0.99f},
      {0.8f,  0.65f, 0.75f + 0.24f * 0.15f / 0.35f},
      {1.0f,  1.0f,  0.99f},
      {2.0f,  1.5f,  0.99f},
      {0.4f,  0.3f,  0.75f + 0.24f * 0.1f / 0.7f},
  };
  // clang-format on
  for (ConfidenceCase const& c : cases) {
    // The endpoints 0.75 and 0.99 are compared exactly. Values in between are compared within 1e-6
    // for float rounding.
    if (c.confidence == 0.75f || c.confidence == 0.99f) {
      EXPECT_EQ(confidenceAboveThreshold(c.score, c.threshold), c.confidence)
          << c.score << " " << c.threshold;
    } else {
      EXPECT_NEAR(confidenceAboveThreshold(c.score, c.threshold), c.confidence, 1e-6)
          << c.score << " " << c.threshold;
    }
  }
}

TEST_F(SceneContentTaggerTest, EachSourceScoresAsItsTablesSay) {
  enum class Source { HEADS, DETECTOR, SPECIALISED };
  struct ScoringCase {
    char const* what;
    Source source;
    SceneNetworks networks;
    Pairs pairs;
    // Only the specialised source reports "nothing found". The other two sources return bare
    // pairs, so they keep the default false.
    bool nothingFound = false;
  };
  // The expected confidence is 0.75 + 0.24 × 0.15 / 0.35 ≈ 0.853.
  float const person = confidenceAboveThreshold(0.8f, 0.65f);
  // clang-format off
  ScoringCase const cases[] = {
      {"head scores at the threshold give 0.75, of 1.0 and 1.3 give 0.99",
       Source::HEADS, {.global = "global_composition"},
       {{0, 0.75f}, {3, confidenceAboveThreshold(0.9f, 0.75f)},
        {4, confidenceAboveThreshold(0.8f, 0.75f)}, {5, confidenceAboveThreshold(0.95f, 0.75f)},
        {6, 0.99f}, {7, 0.99f}}},
      {"no detection", Source::DETECTOR, {.detector = "detector_none"}, {}},
      {"one person of 0.3 x 0.7 at 0.8 is also a portrait",
       Source::DETECTOR, {.detector = "detector_portrait"}, {{30000, person}, {1, person}}},
      {"two people are no portrait",
       Source::DETECTOR, {.detector = "detector_two_people"},
       {{30000, confidenceAboveThreshold(0.9f, 0.65f)},
        {30000, confidenceAboveThreshold(0.9f, 0.65f)}}},
      {"a person of 0.5 x 0.5 is no portrait",
       Source::DETECTOR, {.detector = "detector_people_half"},
       {{30000, confidenceAboveThreshold(0.9f, 0.65f)}}},
      {"a person of 0.15 x 0.10 at 0.66 passes, a car of that size and a truck at 0.85 do not",
       Source::DETECTOR, {.detector = "detector_mixed"},
       {{30000, confidenceAboveThreshold(0.66f, 0.65f)}}},
      {"every sub-classifier at its first position",
       Source::SPECIALISED, {.specialized = "special_first"}, {}, true},
      {"hair at position 3 with 0.75 is node 60002 (0.7); back at 0.9 misses 0.995; "
       "poses tied at positions 0 and 1 take 0",
       Source::SPECIALISED, {.specialized = "special_blond"},
       {{60002, confidenceAboveThreshold(0.75f, 0.7f)}}},
  };
  // clang-format on
  for (ScoringCase const& c : cases) {
    // Each case builds a new tagger, because each case names different networks.
    auto const scene = tagger(c.networks);
    misc::ImageWrapper wrapper(photo);
    std::pair<bool, Pairs> found{false, {}};
    switch (c.source) {
      case Source::HEADS:
        found.second = scene->determineTagsWithClassifiers(embedding());
        break;
      case Source::DETECTOR:
        found.second = scene->determineTagsWithDetector(wrapper);
        break;
      case Source::SPECIALISED:
        found = scene->determineTagsWithSpecializedClassifiers(wrapper, "people");
        break;
    }
    // Pairs are compared position by position. The order of detections and repeated ids, such as
    // the two 30000 entries for two people, are part of each expectation.
    EXPECT_EQ(found.first, c.nothingFound) << c.what;
    ASSERT_EQ(found.second.size(), c.pairs.size()) << c.what;
    for (std::size_t i = 0; i < c.pairs.size(); ++i) {
      EXPECT_EQ(found.second[i].first, c.pairs[i].first) << c.what;
      EXPECT_NEAR(found.second[i].second, c.pairs[i].second, 1e-6) << c.what;
    }
  }
}

TEST_F(SceneContentTaggerTest, NodeThresholdsAndMissingNamesOrOutputs) {
  // A node threshold of 0.3 lets a score of 0.4 pass below the head's 0.75.
  qor::testing::TempFolder folder;
  std::string const labels = folder.path() / "labels.xml";
  std::string text = ::qor::testing::readFile(testing::dataFile("SceneContentTagger/labels.xml"));
  // The first index="0" (nine characters) gets a node threshold of 0.3. A score of 0.4 then gives
  // 0.75 + 0.24 × 0.1 / 0.7 ≈ 0.784.
  text.replace(text.find(R"(index="0")"), 9, R"(index="0" threshold="0.3")");
  std::ofstream(labels) << text;
  std::string const shippedInfo =
      testing::dataFile("SceneContentTagger/detection/detector_output_info.json");
  auto const lowered = tagger({.global = "global_low"}, _parameters(labels, shippedInfo));
  EXPECT_EQ(lowered->determineTagsWithClassifiers(embedding()),
            (Pairs{{0, confidenceAboveThreshold(0.4f, 0.3f)}}));

  // The "global_two" network returns two outputs where one is expected.
  auto const twoOutputs = tagger({.global = "global_two"});
  EXPECT_EQ(testing::errorText([&] { twoOutputs->determineTagsWithClassifiers(embedding()); }),
            "TaggerSemantic::determineTagsWithClassifiers(): Expected a single output from "
            "classifier network!");

  // A class the output-info file does not name fails, even one that would be
  // dropped for its size and confidence.
  std::string const outputInfo = folder.path() / "info.json";
  // The file names only classes 0 and 1, while "detector_unnamed" reports class 9.
  std::ofstream(outputInfo) << R"({"0": "people", "1": "bicycle"})";
  auto const unnamed =
      tagger({.detector = "detector_unnamed"},
             _parameters(testing::dataFile("SceneContentTagger/labels.xml"), outputInfo));
  misc::ImageWrapper wrapper(photo);
  EXPECT_EQ(testing::errorText([&] { unnamed->determineTagsWithDetector(wrapper); }),
            "TaggerSemantic::determineTagsWithDetector(): Class index '9' not found in detector "
            "output info!");

  auto const noPoses = tagger({.specialized = "special_no_poses"});
  auto const unknown = tagger();
  for (auto const& call : std::vector<std::function<void()>>{
           [&] { noPoses->determineTagsWithSpecializedClassifiers(wrapper, "people"); },
           [&] { unknown->determineTagsWithSpecializedClassifiers(wrapper, "birds"); }}) {
    // Both calls surface the raw std::out_of_range from a map lookup. One is caused by a network
    // without poses, the other by the unknown key "birds".
    EXPECT_THAT(call,
                ::testing::ThrowsMessage<std::out_of_range>("unordered_map::at: key not found"));
  }
}

TEST_F(SceneContentTaggerTest, APersonWithoutAGroupAsksTheSpecialisedNetwork) {
  float const person = confidenceAboveThreshold(0.8f, 0.65f);
  struct CombinationCase {
    char const* what;
    SceneNetworks networks;
    std::map<std::string, float> tags;
  };
  // The expected confidence is 0.75 + 0.24 × 0.05 / 0.25 = 0.798.
  float const head = confidenceAboveThreshold(0.8f, 0.75f);
  // The expected confidence is 0.75 + 0.24 × 0.05 / 0.3 = 0.79.
  float const blond = confidenceAboveThreshold(0.75f, 0.7f);
  // clang-format off
  CombinationCase const cases[] = {
      {"the heads see a person",
       {.detectorHead = "dethead_people", .specialized = "special_blond"},
       {{"people", head}, {"blond_hair", blond}}},
      {"the heads see a group as well",
       {.global = "global_group", .detectorHead = "dethead_people", .specialized = "special_blond"},
       {{"people", head}, {"group", confidenceAboveThreshold(0.9f, 0.75f)}}},
      {"the detector sees a portrait the specialised network confirms",
       {.detector = "detector_portrait", .specialized = "special_blond"},
       {{"people", person}, {"portrait", person}, {"blond_hair", blond}}},
      {"the specialised network sees nothing of the portrait",
       {.detector = "detector_portrait", .specialized = "special_first"},
       {{"people", person}}},
      {"a head and the detector score one class: the better confidence",
       {.detectorHead = "dethead_people", .detector = "detector_people_half"},
       {{"people", confidenceAboveThreshold(0.9f, 0.65f)}}},
  };
  // clang-format on
  for (CombinationCase const& c : cases) {
    // The whole name-to-confidence map must match, so any extra tag fails the case. In the last
    // case, the detector's 0.9 at 0.65 (≈ 0.921) beats the head's 0.798.
    EXPECT_EQ(tags(*tagger(c.networks), photo), c.tags) << c.what;
  }
}

TEST_F(SceneContentTaggerTest, PanoramasAreClassifiedTileByTile) {
  // 5000 x 1000 at the embedding's 224 is 1120 x 224: five tiles, the middle
  // one described by the given embedding.
  auto const scene = tagger({.global = "global_composition",
                             .detectorHead = "dethead_people",
                             .detector = "detector_portrait",
                             .specialized = "special_blond"});
  // The pixels are random. Only the middle tile is expected to equal the given embedding.
  cv::Mat wide(1000, 5000, CV_8UC3);
  cv::randu(wide, 0, 256);
  misc::ImageWrapper wrapper(wide);
  auto const tiles = scene->panoramaDescriptors(wrapper, embedding());
  ASSERT_EQ(tiles.size(), 5u);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    EXPECT_EQ(tiles[i].values == embedding().values, i == 2) << i;
    EXPECT_EQ(tiles[i].values.size(), 1024u);
  }
  // Scaled to 224 high, 2500 × 1000 is 560 × 224. It yields a single descriptor, which is the
  // given embedding itself.
  misc::ImageWrapper half(cv::Mat(1000, 2500, CV_8UC3, cv::Scalar::all(7)));
  auto const single = scene->panoramaDescriptors(half, embedding());
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].values, embedding().values);

  // No detector portrait, no composition tags, no specialised network.
  float const person = confidenceAboveThreshold(0.8f, 0.65f);
  std::map<std::string, float> const expected = {
      {"landscape", 0.75f}, {"night", 0.99f}, {"beach", 0.99f}, {"people", person}};
  // The 2500 × 1000 and 1000 × 2500 photos give the same tags as the five-tile panorama, even
  // though panoramaDescriptors returns only one descriptor for the wide one.
  EXPECT_EQ(tags(*scene, wide), expected);
  EXPECT_EQ(tags(*scene, cv::Mat(1000, 2500, CV_8UC3, cv::Scalar::all(7))), expected);
  // A vertical panorama too.
  EXPECT_EQ(tags(*scene, cv::Mat(2500, 1000, CV_8UC3, cv::Scalar::all(7))), expected);
}

TEST_F(SceneContentTaggerTest, AnnotatesTheWholeImageRegionFromItsOwnEmbedding) {
  // The tagger comes from the plug-in loader rather than the static library, and reports major
  // version 2.
  auto const scene = testing::loadPlugin<tagging::Tagger>("SceneContentTagger");
  EXPECT_EQ(scene->getMajorVersion(), 2);
  scene->setNeuralNetFactory(&_configure({.global = "global_composition"}));
  scene->setPluginParameters(_shippedParameters());
  misc::ImageWrapper early(photo);
  // The whole-image region is present, so the only step missing is loadResources. This is checked
  // for both annotate overloads.
  testing::segmentWith(early, {"WholeImageSegmenter"});
  EXPECT_EQ(testing::errorText([&] { scene->annotate(early); }),
            "TaggerSemantic: loadResources() has to be called first!");
  EXPECT_EQ(testing::errorText([&] {
              scene->annotate({{1, embedding()}}, early);
            }),
            "TaggerSemantic: loadResources() has to be called first!");
  scene->loadResources();
  testing::Tags const tags = testing::tagsOf(*scene, photo);
  // The exact count of 6 tags comes from "global_composition" with the quiet defaults for the
  // other roles.
  EXPECT_EQ(tags.size(), 6u);
  EXPECT_TRUE(scene->getAnnotations().contains("leading_lines"));

  misc::ImageWrapper twice(photo);
  // Two whole-image regions fail the same way as none.
  testing::segmentWith(twice, {"WholeImageSegmenter", "WholeImageSegmenter"});
  EXPECT_EQ(testing::errorText([&] { scene->annotate(twice); }),
            "TaggerSemantic: No region segmented by WholeImageSegmenter");
  // Zero descriptors and two descriptors are both refused, even when both descriptors name region
  // 1.
  for (auto const& wrong : {std::vector<fe::LocalizedDescriptorResult<float>>{},
                            std::vector<fe::LocalizedDescriptorResult<float>>(
                                2, fe::LocalizedDescriptorResult<float>(1, embedding()))}) {
    EXPECT_EQ(testing::errorText([&] { scene->annotate(wrong, twice); }),
              "TaggerSemantic::annotate: Expected a single localizedDescriptorResults as input!");
  }
}

TEST_F(SceneContentTaggerTest, ReadsItsParameters) {
  TaggerSemantic scene;
  EXPECT_EQ(testing::errorText([&] { scene.loadResources(); }),
            "TaggerSemantic: setNeuralNetFactory() has to be called first!");
  misc::ImageWrapper wrapper(photo);
  EXPECT_EQ(testing::errorText([&] { scene.annotate(wrapper); }),
            "TaggerSemantic: setNeuralNetFactory() has to be called first!");

  std::string const labels = testing::dataFile("SceneContentTagger/labels.xml");
  struct ParameterCase {
    PluginParameters parameters;
    std::string error;
  };
  // clang-format off
  ParameterCase const cases[] = {
      {{{"AppealTagger", {}}},
       "TaggerSemantic: Required plugin parameters not found!"},
      {{{"SceneContentTagger", {{"WHOLE_IMAGE_SEGMENTER", ""}, {"LABELS", labels}}}},
       "TaggerSemantic: Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER"},
      {{{"SceneContentTagger", {{"WHOLE_IMAGE_SEGMENTER", "Whole"}}}},
       "TaggerSemantic: Required plugin parameter LABELS could not be found!"},
      {{{"SceneContentTagger", {{"WHOLE_IMAGE_SEGMENTER", "Whole"}, {"LABELS", labels}}}},
       "unordered_map::at: key not found"},
  };
  // clang-format on
  for (ParameterCase const& c : cases) {
    // One tagger takes each bad parameter set in turn. The last case has LABELS but no
    // DETECTOR_OUTPUT_INFO, and lets the raw map lookup error escape.
    EXPECT_EQ(testing::errorText([&] { scene.setPluginParameters(c.parameters); }), c.error);
  }

  // Every task must be configured.
  misc::NeuralNetFactory& factory =
      testing::configureFactory({{"embedding", "embedding", 224, "feature_vector"}},
                                {{{"SceneContentTagger", "FEATURE_EXTRACTION"}, "embedding"}});
  // The factory configures only FEATURE_EXTRACTION. The first unconfigured task reported is
  // DETECTOR.
  EXPECT_EQ(testing::errorText([&] { scene.setNeuralNetFactory(&factory); }),
            "NeuralNetFactory - Neural net for element SceneContentTagger and task DETECTOR not "
            "found!");

  // Without a "group" node every photo that is no panorama fails; without
  // "closeup" panoramas still work.
  qor::testing::TempFolder folder;
  std::string text = ::qor::testing::readFile(labels);
  std::string const outputInfo =
      testing::dataFile("SceneContentTagger/detection/detector_output_info.json");
  auto const without = [&](std::string const& name, char const* file) {
    std::string changed = text;
    // Only the first quoted occurrence of the name is renamed. The length name.size() + 2 covers
    // both quotes.
    changed.replace(changed.find("\"" + name + "\""), name.size() + 2, "\"renamed\"");
    std::string const path = folder.path() / file;
    std::ofstream(path) << changed;
    return tagger({}, _parameters(path, outputInfo));
  };
  // Without the "group" node, a 640 × 480 photo that is no panorama fails when the node is looked
  // up by name.
  EXPECT_EQ(testing::errorText([&] { tags(*without("group", "a.xml"), photo); }),
            "AnnotationMap::getNode - Could not find node with name 'group'");
  // Without the "closeup" node, a 5000 × 1000 panorama with quiet networks still annotates, and it
  // gives no tags.
  EXPECT_EQ(tags(*without("closeup", "b.xml"), cv::Mat(1000, 5000, CV_8UC3, cv::Scalar::all(1))),
            (std::map<std::string, float>{}));
}

}  // namespace scene_content_tagger_test
}  // namespace qor::algorithms
