// The tag assignment's rules, as a table over one vocabulary.

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PluginTestSupport.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/algorithms/utility/AssignTags.hpp"

namespace qor::algorithms {
namespace assign_tags_test {

using tagging::AnnotationResult;
using utility::ScoreList;
using Tags = std::vector<std::pair<std::string, float>>;

// The vocabulary is parsed once into a function-local static shared by every case. Indices 1–20
// exercise softmax groups, dismiss, associated, required, unassignable and entire_image. Index 99
// is absent, so it serves as the unknown id.
tagging::AnnotationMap const& _rules() {
  static tagging::AnnotationMap const map = testing::vocabulary(R"(
      <leaf name="s1" index="1" softmax-group="1"/>
      <leaf name="s2" index="2" softmax-group="1"/>
      <group name="sg" index="3" softmax-group="2"><leaf name="sl" index="4" softmax-group="2"/></group>
      <leaf name="A" index="5" dismiss="B"/>
      <group name="GB" index="6"><leaf name="B" index="7" associated="C"/></group>
      <leaf name="C" index="8"/>
      <group name="H" index="9"><group name="G" index="10"><leaf name="D" index="11"/></group></group>
      <leaf name="dismissG" index="12" dismiss="G"/>
      <group name="H2" index="13"><group name="U" index="14" unassignable="true">
        <leaf name="E" index="15"/></group></group>
      <leaf name="R" index="16" required="B"/>
      <group name="area" index="17"><leaf name="W" index="18" entire_image="true" associated="C"/></group>
      <leaf name="N" index="19" unassignable="true"/>
      <leaf name="V" index="20" associated="N C"/>)");
  return map;
}

// Keeps emission order, so comparisons check order as well as names and confidences.
Tags _tags(std::vector<AnnotationResult> const& results) {
  Tags tags;
  for (auto const& result : results) tags.emplace_back(result.name, result.confidence);
  return tags;
}

// A rule label, the input (index, score) pairs, and the tags expected in emitted order.
struct AssignCase {
  char const* rule;
  ScoreList scores;
  Tags expected;
};

TEST(AssignTagsTest, AppliesTheVocabularysRules) {
  float const NaN = std::numeric_limits<float>::quiet_NaN();
  // clang-format off
  AssignCase const cases[] = {
      {"softmax: the best only",           {{1, 0.6f}, {2, 0.4f}}, {{"s1", 0.6f}}},
      {"softmax: ties emit both",          {{1, 0.5f}, {2, 0.5f}}, {{"s1", 0.5f}, {"s2", 0.5f}}},
      {"softmax: a family does not compete", {{3, 0.3f}, {4, 0.9f}}, {{"sg", 0.9f}, {"sl", 0.9f}}},
      {"dismissed with all it would emit", {{5, 0.9f}, {7, 0.8f}}, {{"A", 0.9f}}},
      {"dismissal ignores scores",         {{7, 0.8f}, {5, 0.1f}}, {{"A", 0.1f}}},
      {"a node brings parent, associated", {{7, 0.8f}}, {{"B", 0.8f}, {"GB", 0.8f}, {"C", 0.8f}}},
      {"a dismissed ancestor stops the walk", {{11, 0.7f}, {12, 0.2f}}, {{"D", 0.7f}, {"dismissG", 0.2f}}},
      {"unassignable ancestors are passed", {{15, 0.6f}}, {{"E", 0.6f}, {"H2", 0.6f}}},
      {"required missing",                 {{16, 0.5f}}, {}},
      {"required present, even dismissed", {{16, 0.5f}, {7, 0.1f}, {5, 0.9f}}, {{"R", 0.5f}, {"A", 0.9f}}},
      {"unassignable never emitted",       {{19, 0.9f}}, {}},
      {"unassignable associated left out", {{20, 0.4f}}, {{"V", 0.4f}, {"C", 0.4f}}},
      {"repeated names keep the maximum",  {{8, 0.2f}, {7, 0.6f}, {8, 0.3f}}, {{"C", 0.6f}, {"B", 0.6f}, {"GB", 0.6f}}},
      // A role without trained weights scores NaN, which was stored as a tag
      // without confidence that keyword searches found.
      {"NaN emits nothing",                {{8, NaN}}, {}},
      {"NaN dismisses nothing",            {{5, NaN}, {7, 0.8f}}, {{"B", 0.8f}, {"GB", 0.8f}, {"C", 0.8f}}},
      {"NaN is no required companion",    {{16, 0.5f}, {7, NaN}}, {}},
      {"NaN takes no part in a softmax",   {{1, NaN}, {2, 0.4f}}, {{"s2", 0.4f}}},
  };
  // clang-format on
  for (AssignCase const& c : cases) {
    // A new vector for each case, since assignTags adds to whatever results already holds.
    std::vector<AnnotationResult> results;
    utility::assignTags(c.scores, _rules(), results);
    EXPECT_EQ(_tags(results), c.expected) << c.rule;
  }
}

TEST(AssignTagsTest, RegionsKeepTheirTagsButWholeImageTagsGoToTheImage) {
  std::vector<AnnotationResult> results{{"s1", 0.9f}};
  std::vector<std::vector<AnnotationResult>> regionResults(2);
  // The image score for s1 (0.6) merges with the existing s1 at 0.9 and keeps 0.9. W is
  // entire_image, so it goes to the image at its higher region score, 0.7. Its parent "area" and
  // associated C stay in each region at that region's own score.
  utility::assignTags({{1, 0.6f}}, _rules(), results, {{{18, 0.3f}}, {{18, 0.7f}}}, regionResults,
                      false);
  EXPECT_EQ(_tags(results), (Tags{{"s1", 0.9f}, {"W", 0.7f}}));
  EXPECT_EQ(_tags(regionResults[0]), (Tags{{"area", 0.3f}, {"C", 0.3f}}));
  EXPECT_EQ(_tags(regionResults[1]), (Tags{{"area", 0.7f}, {"C", 0.7f}}));

  std::vector<AnnotationResult> image;
  std::vector<std::vector<AnnotationResult>> regions(1);
  // With the last flag true, region tags go to the image list and the region list is left empty.
  utility::assignTags({}, _rules(), image, {{{7, 0.4f}}}, regions, true);
  EXPECT_EQ(_tags(image), (Tags{{"B", 0.4f}, {"GB", 0.4f}, {"C", 0.4f}}));
  EXPECT_TRUE(regions[0].empty());
}

TEST(AssignTagsTest, RefusesMismatchedListsAndUnknownIndices) {
  std::vector<AnnotationResult> results;
  std::vector<std::vector<AnnotationResult>> oneList(1);
  // Two region score lists against one result list fail before anything is written, as the next
  // check shows.
  EXPECT_EQ(testing::errorText([&] {
              utility::assignTags({{1, 0.5f}}, _rules(), results, {{}, {}}, oneList, false);
            }),
            "assignTags - Incompatible sizes of lists!");
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(testing::errorText([&] {
              utility::assignTags({{99, 0.5f}}, _rules(), results);
            }),
            "assignTags - Unrecognized id 99");
  // 4000000000 is reported unsigned in the message.
  EXPECT_EQ(testing::errorText([&] {
              utility::assignTags({{1, 0.5f}}, _rules(), results, {{{4000000000u, 0.5f}}}, oneList,
                                  false);
            }),
            "assignTags - Unrecognized id 4000000000");
  // The image scores were assigned before the region's unknown id threw, so s1 remains in results.
  EXPECT_EQ(_tags(results), (Tags{{"s1", 0.5f}})) << "the lists before the failure stay written";
}

}  // namespace assign_tags_test
}  // namespace qor::algorithms
