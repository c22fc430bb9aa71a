// The automatic culling through the exported performAutoCulling over the real
// engine: the quotas, the refusals, scenes and face groups, and the custom ids.
// The engine is one per process, so the table runs in one child process.

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "EngineFixture.hpp"
#include "StoredPhotos.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::tessiv::api {
namespace {

using api::testing::Status;
using api::testing::statusOf;
using tessiv::testing::initializerOf;

using Collections = PerformAutoCullingData::InputCollections;
using FaceCollections = PerformAutoCullingData::InputCollectionsWithRegions;

// Every refusal's description begins with this prefix; the table keeps only the rest, and the test
// joins the two and expects status code 2.
constexpr char kPrefix[] = "RequestHandler: PerformAutoCullingRequest: ";
// The refusal text both for setting the number and the share together and for setting neither.
constexpr char kAmounts[] =
    "Either hasNumImagesPerScene or hasPercentageOfImagesPerScene must be true, but not both.";

// Tags of the whole photos: one name, so each scene ranks by confidence. u1
// to u3 carry tags, but none of the named ones.
// clang-format off
PerformAutoCullingData::Annotations const kTags = {
    {"a1", {{"s", 0.9F}}}, {"a2", {{"s", 0.5F}}}, {"a3", {{"s", 0.1F}}}, {"b1", {{"s", 0.2F}}},
    {"b2", {{"s", 0.8F}}}, {"b3", {{"s", 0.6F}}}, {"c1", {{"s", 0.4F}}}, {"p1", {{"s", 0.1F}}},
    {"p2", {{"s", 0.2F}}}, {"p3", {{"s", 0.3F}}}, {"p4", {{"s", 0.4F}}}, {"p5", {{"s", 0.5F}}},
    {"q0", {{"s", 0.0F}}}, {"q1", {{"s", 0.1F}}}, {"q2", {{"s", 0.2F}}}, {"q3", {{"s", 0.3F}}},
    {"q4", {{"s", 0.4F}}}, {"q5", {{"s", 0.5F}}}, {"q6", {{"s", 0.6F}}}, {"q7", {{"s", 0.7F}}},
    {"q8", {{"s", 0.8F}}}, {"q9", {{"s", 1.0F}}}, {"u1", {}}, {"u2", {}}, {"u3", {}}};
// clang-format on
// Tags of the face regions of f1 and f2; the faces of g1 and g2 carry tags,
// but none of the named ones.
PerformAutoCullingData::AnnotationsWithRegions const kFaceTags = {{{"f1", 1}, {{"smile", 0.9F}}},
                                                                  {{"f2", 2}, {{"smile", 0.1F}}},
                                                                  {{"g1", 1}, {}},
                                                                  {{"g2", 2}, {}}};
// One grouping of three scenes; with number 2 the best two by "s" are a1 (0.9) and a2 (0.5), b2
// (0.8) and b3 (0.6), and c1 alone, which is what the first two cases expect.
Collections const kThreeScenes = {{{"a1", "a2", "a3"}, {"b1", "b2", "b3"}, {"c1"}}};
// One face group whose (file, region) pairs are the keys kFaceTags scores, so with number 1 f1
// wins with 0.9 against 0.1.
FaceCollections const kFaces = {{{"f1", 1}, {"f2", 2}}};

// An unset optional leaves its setter uncalled, so a case can set either amount, both or neither,
// and so reach each refusal.
struct Amount {
  std::optional<unsigned long long> number;
  std::optional<float> share;
};

// Builds a request over the shared kTags and kFaceTags; custom ids are never asked for, which the
// accepted cases check.
PerformAutoCullingData cullingOf(Collections const& scenes, FaceCollections const& faces,
                                 Amount amount, bool cullRest = false) {
  PerformAutoCullingData data(scenes, faces, kTags, kFaceTags, /*getCustomIds=*/false, cullRest);
  if (amount.number) data.setNumImagesPerScene(*amount.number);
  if (amount.share) data.setPercentageOfImagesPerScene(*amount.share);
  return data;
}

// chosen is the set of file URIs in overallList for accepted cases and is left empty for refusals,
// where it is not checked.
struct Case {
  char const* name;
  PerformAutoCullingData data;
  std::string refusal;  // empty: accepted
  std::set<std::string> chosen;
};

std::vector<Case> cases() {
  Amount const two{2, std::nullopt};
  Amount const one{1, std::nullopt};
  // f1 and f2 lie in both the scene and the face group, a1 only in the scene; the rest flag
  // decides whether a1 also gets a place.
  Collections const scenesWithFaces = {{{"f1", "f2", "a1"}}};
  return {
      {"number 2 takes the two best of each scene",
       cullingOf(kThreeScenes, {}, two),
       "",
       {"a1", "a2", "b2", "b3", "c1"}},
      {"the rest flag changes nothing without faces",
       cullingOf(kThreeScenes, {}, two, true),
       "",
       {"a1", "a2", "b2", "b3", "c1"}},
      {"share 1 takes every scored photo",
       cullingOf({{{"a1", "a2", "a3", "untagged"}, {"c1"}}}, {}, {std::nullopt, 1.0F}),
       "",
       {"a1", "a2", "a3", "c1"}},
      {"share 0.3 of five is two",
       cullingOf({{{"p1", "p2", "p3", "p4", "p5"}}}, {}, {{}, 0.3F}),
       "",
       {"p5", "p4"}},
      // In single precision 0.3 x 10 is 3; in double it would round up to 4.
      {"share 0.3 of ten is three",
       cullingOf({{{"q0", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8", "q9"}}}, {}, {{}, 0.3F}),
       "",
       {"q9", "q8", "q7"}},
      {"share 0.01 of five is one",
       cullingOf({{{"p1", "p2", "p3", "p4", "p5"}}}, {}, {{}, 0.01F}),
       "",
       {"p5"}},
      {"share 0",
       cullingOf(kThreeScenes, {}, {{}, 0.0F}),
       "percentageOfImagesPerScene must be in (0, 1].",
       {}},
      {"share 1.5",
       cullingOf(kThreeScenes, {}, {{}, 1.5F}),
       "percentageOfImagesPerScene must be in (0, 1].",
       {}},
      {"number 0",
       cullingOf(kThreeScenes, {}, {0, std::nullopt}),
       "number of images per scene must not be zero!",
       {}},
      {"number and share", cullingOf(kThreeScenes, {}, {2, 0.5F}), kAmounts, {}},
      {"neither number nor share", cullingOf(kThreeScenes, {}, {}), kAmounts, {}},
      {"only empty scenes",
       cullingOf({{{}, {}}, {}}, {}, two),
       "input collections must not be empty!",
       {}},
      {"only empty scenes but faces: face groups alone",
       cullingOf({{{}}}, kFaces, one),
       "",
       {"f1"}},
      {"disjoint groupings with faces: face groups alone",
       cullingOf({{{"a1", "a2"}}, {{"b1", "b2"}}}, kFaces, one),
       "",
       {"f1"}},
      {"disjoint groupings without faces: nothing",
       cullingOf({{{"a1"}}, {{"b1"}}}, {}, one),
       "",
       {}},
      {"a photo missing from one grouping is never chosen",
       cullingOf({{{"a1", "a2"}}, {{"a2"}}}, {}, two),
       "",
       {"a2"}},
      {"faces without the rest flag: only the face group counts",
       cullingOf(scenesWithFaces, kFaces, one),
       "",
       {"f1"}},
      {"faces with the rest flag: the best outside the groups too",
       cullingOf(scenesWithFaces, kFaces, one, true),
       "",
       {"f1", "a1"}},
      // A scene or face group none of whose photos carried a named score
      // (one no trained network gives, such as "image_aesthetics") kept no
      // photo at all: its photos now rank equal.
      {"a scene without any score keeps its quota",
       cullingOf({{{"u1", "u2", "u3"}, {"a1", "a2", "untagged"}}}, {}, {std::nullopt, 1.0F}),
       "",
       {"u1", "u2", "u3", "a1", "a2"}},
      {"a face group without any face score keeps its quota",
       cullingOf({}, {{{"g1", 1}, {"g2", 2}}}, {std::nullopt, 1.0F}),
       "",
       {"g1", "g2"}},
      // That reached photos without any tag too (not yet analysed), which
      // are never picked: a scene of them filled its quota in no order.
      {"a scene of photos without any tag keeps none",
       cullingOf({{{"untagged", "v1"}}}, {}, {std::nullopt, 1.0F}),
       "",
       {}},
      {"beside photos without any tag the tagged ones keep the quota",
       cullingOf({{{"u1", "untagged", "u2", "v1"}}}, {}, {std::nullopt, 1.0F}),
       "",
       {"u1", "u2"}},
      {"a face group whose faces carry no tag keeps none",
       cullingOf({}, {{{"g3", 3}, {"g4", 4}}}, {std::nullopt, 1.0F}),
       "",
       {}},
      {"beside faces without any tag the tagged ones keep the quota",
       cullingOf({}, {{{"g1", 1}, {"g3", 3}, {"g2", 2}}}, {std::nullopt, 1.0F}),
       "",
       {"g1", "g2"}},
  };
}

// Only the URIs of overallList are collected, scores ignored; a result without that list gives an
// empty set, the same as a culling that chose nothing.
std::set<std::string> chosenOf(ImagesResult const& result) {
  std::set<std::string> chosen;
  auto const overall = result.resultLists.find("overallList");
  if (overall == result.resultLists.end()) return chosen;
  for (auto const& [fileUri, score] : overall->second) chosen.insert(fileUri);
  return chosen;
}

class AutoCullingApiTest : public tessiv::testing::EngineTest {};

TEST_F(AutoCullingApiTest, QuotasRefusalsScenesAndFaceGroups) {
  // initialize runs once in the child, and every case then runs against that same engine, in table
  // order.
  tessiv::testing::inChildProcess([&] {
    ASSERT_EQ(statusOf(*initialize(initializerOf(settings()))), Status(0, ""));
    for (Case const& c : cases()) {
      SCOPED_TRACE(c.name);
      auto const result = performAutoCulling(c.data);
      if (!c.refusal.empty()) {
        EXPECT_EQ(statusOf(result->status), Status(2, kPrefix + c.refusal));
        continue;
      }
      // ASSERT returns from the lambda, so the first accepted case that fails ends the table,
      // printing its description.
      ASSERT_EQ(statusOf(result->status).first, 0U) << result->status.description;
      EXPECT_EQ(chosenOf(*result), c.chosen);
      // getCustomIds was false, so no custom id comes back even for chosen photos.
      EXPECT_TRUE(result->customIds.empty());
    }
  });
}

TEST_F(AutoCullingApiTest, EqualScoresFillTheLastPlaceWithOneOfThem) {
  tessiv::testing::inChildProcess([&] {
    ASSERT_EQ(statusOf(*initialize(initializerOf(settings()))), Status(0, ""));
    // One scene of four: w scores 0.9, x and y tie at 0.7, z has 0.1, and the quota of 2 leaves
    // room for w and just one of the tie.
    PerformAutoCullingData data(
        {{{"w", "x", "y", "z"}}}, {},
        {{"w", {{"s", 0.9F}}}, {"x", {{"s", 0.7F}}}, {"y", {{"s", 0.7F}}}, {"z", {{"s", 0.1F}}}},
        {}, false, false);
    data.setNumImagesPerScene(2);
    auto const result = performAutoCulling(data);
    std::set<std::string> const chosen = chosenOf(*result);
    ASSERT_EQ(chosen.size(), 2U);
    EXPECT_EQ(chosen.count("w"), 1U);
    // The sum of the two counts is 1: which of the tied pair stays is left open.
    EXPECT_EQ(chosen.count("x") + chosen.count("y"), 1U);
    // Scores come back in double: 0.9 rescales to 1, 0.7 to 0.75.
    for (auto const& [fileUri, score] : result->resultLists.at("overallList")) {
      // The expected numbers fit a min-max scaling over the scene: (0.7 - 0.1) / (0.9 - 0.1) =
      // 0.75, and w at the top gives 1.
      EXPECT_DOUBLE_EQ(score, fileUri == "w" ? 1.0 : 0.75);
    }
  });
}

TEST_F(AutoCullingApiTest, CustomIdsOnlyForChosenPhotosTheDatabaseHolds) {
  tessiv::testing::inChildProcess([&] {
    ASSERT_EQ(statusOf(*initialize(initializerOf(settings()))), Status(0, ""));
    // Two of the three photos are stored with custom ids 71 and 73 before the culling.
    tessiv::testing::storePhoto({"file:///p/a1.jpg", 71});
    tessiv::testing::storePhoto({"file:///p/a3.jpg", 73});
    PerformAutoCullingData data({{{"file:///p/a1.jpg", "file:///p/a2.jpg", "file:///p/a3.jpg"}}},
                                {},
                                {{"file:///p/a1.jpg", {{"s", 0.9F}}},
                                 {"file:///p/a2.jpg", {{"s", 0.5F}}},
                                 {"file:///p/a3.jpg", {{"s", 0.1F}}}},
                                {}, /*getCustomIds=*/true, false);
    data.setNumImagesPerScene(2);
    auto const result = performAutoCulling(data);
    ASSERT_EQ(result->status.statusCode, 0U) << result->status.description;
    // Quota 2 picks a1 and a2; a2 is chosen but not stored and a3 stored but not chosen, so only
    // a1's id 71 comes back.
    EXPECT_EQ(chosenOf(*result), (std::set<std::string>{"file:///p/a1.jpg", "file:///p/a2.jpg"}));
    EXPECT_EQ(result->customIds, (CustomIdsByFileUri{{"file:///p/a1.jpg", 71}}));
    // With nothing chosen the lookup still runs and answers nothing.
    PerformAutoCullingData none({{{"x"}}, {{"y"}}}, {}, {}, {}, true, false);
    none.setNumImagesPerScene(1);
    auto const empty = performAutoCulling(none);
    EXPECT_EQ(statusOf(empty->status), Status(0, ""));
    EXPECT_TRUE(empty->customIds.empty());
  });
}

}  // namespace
}  // namespace qor::tessiv::api
