// The query a retrieval session builds from its examples, and its limits.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qor/tessiv/engine/core/RetrievalSession.hpp"

namespace qor::tessiv::engine {
namespace {

class RetrievalSessionTest : public ::testing::Test {
 protected:
  // Builds one positive example from (feature type, descriptor) pairs, all in one record of the
  // same photo; the types are taken by pointer so the fixture's own strings are copied in.
  void add(std::vector<std::pair<std::string*, std::vector<float>>> const& pairs) {
    DescriptionRecord<UnregisteredImage> record(UnregisteredImage("file:///example.jpg"));
    for (auto const& [type, values] : pairs) record.push_back({*type, values});
    session.addPositiveExampleImageDescription(std::move(record));
  }
  // Copies the session's computed query into a map ordered by type name, so a test compares the
  // whole query with one EXPECT_EQ.
  std::map<std::string, std::vector<float>> query() const {
    std::map<std::string, std::vector<float>> result;
    IndeterminateDescriptionRecord const record = session.computeQueryDescriptions();
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
      result.emplace(it->first.get(), it->second);
    }
    return result;
  }

  std::string colour = "Colour";
  std::string scene = "Scene";
  std::map<std::string, std::string> const measures = {{"Colour", "cosineDistance"}};
  RetrievalSession session{0, RetrievalSession::Clock::now(), measures};
};

TEST_F(RetrievalSessionTest, TheQueryIsTheMeanPerFeatureTypeOfThePositiveExamples) {
  add({{&colour, {1, 2}}, {&scene, {5, 5, 5}}});
  // Colour is the mean of (1, 2) and (3, 6), which is (2, 4); Scene, given by the first example
  // only, stays (5, 5, 5), so each type is averaged over the examples that carry it.
  add({{&colour, {3, 6}}});
  EXPECT_EQ(query(),
            (std::map<std::string, std::vector<float>>{{"Colour", {2, 4}}, {"Scene", {5, 5, 5}}}));
}

TEST_F(RetrievalSessionTest, DescriptorsOfUnequalLengthAreCutToTheShortest) {
  // Summing over the first descriptor's length read past a shorter one.
  add({{&colour, {1, 2, 3}}});
  add({{&colour, {3, 6}}});
  add({{&colour, {5, 7, 9, 11}}});
  // Only two entries are averaged because the shortest descriptor has two: (1 + 3 + 5) / 3 = 3 and
  // (2 + 6 + 7) / 3 = 5.
  EXPECT_EQ(query(), (std::map<std::string, std::vector<float>>{{"Colour", {3, 5}}}));
}

TEST_F(RetrievalSessionTest, WithoutExamplesTheQueryIsEmptyAndLimitsDefaultToNone) {
  EXPECT_TRUE(query().empty());
  session.setDistanceLimits({{"Colour", 0.25F}});
  EXPECT_EQ(session.determineDistanceLimit("Colour"), 0.25F);
  // A type with no limit set answers -1.
  EXPECT_EQ(session.determineDistanceLimit("Scene"), -1.0F);
}

}  // namespace
}  // namespace qor::tessiv::engine
