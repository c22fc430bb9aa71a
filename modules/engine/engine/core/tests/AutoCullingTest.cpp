// The scores and the set work of the automatic culling, called directly.

#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AutoCulling.hpp"
#include "CullingTexts.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {
namespace {

using algorithms::misc::Combination;
using culling::FaceCollection;
using culling::ImageTags;
using culling::RegionTags;
using culling::Scene;
using culling::Scores;

std::set<std::string> sorted(Scene const& scene) { return {scene.begin(), scene.end()}; }

std::vector<std::set<std::string>> sorted(std::vector<Scene> const& scenes) {
  std::vector<std::set<std::string>> result;
  for (Scene const& scene : scenes) result.push_back(sorted(scene));
  return result;
}

TEST(CullingScoresTest, WorkedExampleRescalesPerNameAndDividesByTagsTimesNames) {
  ImageTags const tags = {{"A", {{"sharp", 0.8F}, {"bright", 0.6F}}},
                          {"B", {{"sharp", 0.4F}, {"bright", 0.2F}}},
                          {"C", {{"sharp", 0.8F}}}};
  Scores const scores = determineScores<std::string>({"A", "B", "C", "D"}, tags);
  EXPECT_EQ(scores.size(), 3U);
  EXPECT_FLOAT_EQ(scores.at("A"), 0.5F);
  EXPECT_FLOAT_EQ(scores.at("B"), 0.0F);
  EXPECT_FLOAT_EQ(scores.at("C"), 0.5F);
  EXPECT_EQ(scores.count("D"), 0U);

  auto const [minimum, maximum] = determineAnnotationMinMax<std::string>({"A", "B", "D"}, tags);
  EXPECT_EQ(minimum, (culling::NameValues{{"sharp", 0.4F}, {"bright", 0.2F}}));
  EXPECT_EQ(maximum, (culling::NameValues{{"sharp", 0.8F}, {"bright", 0.6F}}));
}

TEST(CullingScoresTest, RangesWithoutSpreadAndEmptyTagListsAddNothing) {
  // A lone photo: every range is 0.
  EXPECT_EQ(determineScores<std::string>({"A"}, ImageTags{{"A", {{"sharp", 0.9F}}}}),
            (Scores{{"A", 0.0F}}));
  // A name with one confidence everywhere adds 0 but still counts in N; an
  // empty tag list gives no score.
  ImageTags const tags = {{"A", {{"sharp", 1.0F}, {"flat", 0.3F}}},
                          {"B", {{"sharp", 0.0F}, {"flat", 0.3F}}},
                          {"E", {}}};
  Scores const scores = determineScores<std::string>({"A", "B", "E"}, tags);
  EXPECT_EQ(scores, (Scores{{"A", 0.25F}, {"B", 0.0F}}));
}

// A NaN confidence that came first fixed its name's range at NaN, so every
// photo's confidence of that name rescaled to 0; one that came later made its
// photo's score NaN, which the ranking cannot sort. Confidences that are not
// finite numbers are ignored, as if the tag were absent.
TEST(CullingScoresTest, ConfidencesThatAreNotFiniteAreIgnored) {
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  struct IgnoredCase {
    char const* what;
    ImageTags tags;
    Scores expected;
  };
  IgnoredCase const cases[] = {
      {"NaN first",
       {{"A", {{"x", nan}}}, {"B", {{"x", 1.0F}}}, {"C", {{"x", 0.5F}}}, {"D", {{"x", 0.75F}}}},
       {{"B", 1.0F}, {"C", 0.0F}, {"D", 0.5F}}},
      {"NaN later",
       {{"A", {{"x", 0.0F}}}, {"B", {{"x", 1.0F}}}, {"C", {{"x", nan}, {"y", 0.2F}}}},
       {{"A", 0.0F}, {"B", 0.5F}, {"C", 0.0F}}},
      {"infinities",
       {{"A", {{"x", inf}}}, {"B", {{"x", 1.0F}}}, {"C", {{"x", -inf}}}, {"D", {{"x", 0.0F}}}},
       {{"B", 1.0F}, {"D", 0.0F}}},
  };
  for (IgnoredCase const& c : cases) {
    EXPECT_EQ(determineScores<std::string>({"A", "B", "C", "D"}, c.tags), c.expected) << c.what;
  }
}

TEST(CullingScoresTest, FaceScoreIsTheMeanOverTheCombinationsCollections) {
  // Photo P: faces 1 and 2 in collection 0 (region scores 0.2 and 0.6), face 3
  // in collection 1 (0.4); photo Q's faces span each collection's range.
  std::vector<FaceCollection> const collections = {
      {{"P", 1}, {"P", 2}, {"Q", 10}, {"Q", 11}}, {{"P", 3}, {"Q", 12}, {"Q", 13}}, {{"R", 20}}};
  RegionTags const tags = {{{"P", 1}, {{"smile", 0.2F}}},  {{"P", 2}, {{"smile", 0.6F}}},
                           {{"Q", 10}, {{"smile", 0.0F}}}, {{"Q", 11}, {{"smile", 1.0F}}},
                           {{"P", 3}, {{"smile", 0.4F}}},  {{"Q", 12}, {{"smile", 0.0F}}},
                           {{"Q", 13}, {{"smile", 1.0F}}}};
  Scores const scores =
      determineScoresForFaces({"P", "Q", "R"}, Combination({0, 1}, 3, 2), collections, tags);
  EXPECT_EQ(scores.size(), 2U);
  EXPECT_NEAR(scores.at("P"), 0.4F, 1e-6F);
  EXPECT_NEAR(scores.at("Q"), 0.5F, 1e-6F);
  // Photos outside the given set and faces without tags give no entry.
  EXPECT_TRUE(determineScoresForFaces({"R"}, Combination({2}, 3, 2), collections, tags).empty());
}

TEST(CullingSetsTest, IntersectionsFollowTheFirstListThenTheSecond) {
  std::vector<Scene> const first = {{"a", "b", "c"}, {"d", "e"}};
  std::vector<Scene> const second = {{"e", "a"}, {"x"}, {"b", "d"}};
  EXPECT_EQ(sorted(intersectSets(first, second)),
            (std::vector<std::set<std::string>>{{"a"}, {"b"}, {"e"}, {"d"}}));
}

TEST(CullingSetsTest, CombinedCollectionsRefineEveryGrouping) {
  std::vector<culling::Collection> const collections = {{{"a", "b", "c"}, {"d"}},
                                                        {{"a", "b"}, {"c", "d", "e"}}};
  // Without the rest "e", missing from the first grouping, lies nowhere.
  EXPECT_EQ(sorted(combineCollections(collections, false)),
            (std::vector<std::set<std::string>>{{"a", "b"}, {"c"}, {"d"}}));
  // With it the first grouping gets a scene {e} and "e" survives.
  EXPECT_EQ(sorted(combineCollections(collections, true)),
            (std::vector<std::set<std::string>>{{"a", "b"}, {"c"}, {"d"}, {"e"}}));
  EXPECT_EQ(sorted(combineCollections({{{"a"}, {"b"}}}, false)),
            (std::vector<std::set<std::string>>{{"a"}, {"b"}}));
}

TEST(CullingSetsTest, FaceGroupsKeyPhotosByTheCollectionsHoldingTheirFaces) {
  std::vector<FaceCollection> const collections = {
      {{"a", 1}, {"a", 2}, {"b", 3}}, {{"a", 4}, {"c", 5}}, {{"c", 6}, {"d", 7}}};
  culling::FaceGroups const groups = combineCollections(collections);
  EXPECT_EQ(groups.size(), 4U);
  EXPECT_EQ(sorted(groups.at(Combination({0, 1}, 3, 2))), (std::set<std::string>{"a"}));
  EXPECT_EQ(sorted(groups.at(Combination({0}, 3, 2))), (std::set<std::string>{"b"}));
  EXPECT_EQ(sorted(groups.at(Combination({1, 2}, 3, 2))), (std::set<std::string>{"c"}));
  EXPECT_EQ(sorted(groups.at(Combination({2}, 3, 2))), (std::set<std::string>{"d"}));
  EXPECT_EQ(sorted(stripRegions(collections[0])), (std::set<std::string>{"a", "b"}));
}

TEST(CullingSetsTest, RankingAndResultKeepTheBestAndTheFirstScore) {
  ImageTags const tags = {{"a", {{"s", 0.9F}}}, {"b", {{"s", 0.1F}}}, {"c", {{"s", 0.5F}}}};
  culling::RankedImages const best = determineBestImages({"a", "b", "c", "untagged"}, tags);
  ASSERT_EQ(best.size(), 3U);
  EXPECT_EQ(best[0].first, "a");
  EXPECT_EQ(best[1].first, "c");
  EXPECT_EQ(best[2].first, "b");

  Scores result = {{"c", 0.01F}};
  addImagesToResult({{"a", 0.9F}, {"b", 0.1F}, {"c", 0.5F}}, 2, result);
  EXPECT_EQ(result, (Scores{{"a", 0.9F}, {"c", 0.01F}}));
  addImagesToResult({{"d", 0.3F}}, 5, result);
  EXPECT_EQ(result.size(), 3U);
}

// Where no photo of a scene carried a named score, every photo of the scene
// ranked at 0, also those without any tag (not yet analysed), which are never
// to be picked; a photo that carries tags but none of the named ones is handed
// over with an empty list and still ranks at 0.
TEST(CullingSetsTest, PhotosWithoutAnyTagAreNeverRanked) {
  struct RankingCase {
    char const* what;
    Scene scene;
    ImageTags tags;
    Scores ranked;
  };
  RankingCase const cases[] = {
      {"no photo carries a tag", {"u1", "u2"}, {}, {}},
      {"tags, but none named",
       {"t1", "t2"},
       {{"t1", {}}, {"t2", {}}},
       {{"t1", 0.0F}, {"t2", 0.0F}}},
      {"mixed", {"t1", "u1", "t2"}, {{"t1", {}}, {"t2", {}}}, {{"t1", 0.0F}, {"t2", 0.0F}}},
      {"a named score beside them",
       {"a", "t1", "u1"},
       {{"a", {{"s", 0.5F}}}, {"t1", {}}},
       {{"a", 0.0F}}},
  };
  for (RankingCase const& c : cases) {
    culling::RankedImages const best = determineBestImages(c.scene, c.tags);
    EXPECT_EQ(Scores(best.begin(), best.end()), c.ranked) << c.what;
  }
}

TEST(CullingSetsTest, UnreachableMisuseIsRefusedWithStatusTwo) {
  auto const refusal = [](auto&& call) -> std::pair<unsigned, std::string> {
    try {
      call();
    } catch (error_handling::TessivException const& e) {
      return {e.statusCode(), e.description()};
    }
    return {0, ""};
  };
  EXPECT_EQ(refusal([] { combineCollections(std::vector<culling::Collection>{}, false); }),
            std::make_pair(2U, std::string(texts::kCullingNoCollections)));
  EXPECT_EQ(refusal([] { determineBestImages({}, {}); }),
            std::make_pair(2U, std::string(texts::kCullingEmptyScene)));
}

}  // namespace
}  // namespace qor::tessiv::engine
