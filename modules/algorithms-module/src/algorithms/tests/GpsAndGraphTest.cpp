/*
 * Tests parsing of degree, minute and second texts with a hemisphere letter into signed decimal
 * degrees, including the exact error messages and which check fails first. They also cover the
 * haversine distance between radian positions and degree-to-radian conversion. Depth-first search
 * is tested for its visiting order, and Combination for its length and value checks and its use as
 * a hash-set key.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "qor/algorithms/misc/HashMatching.hpp"

namespace {

using namespace qor::algorithms::misc;

// Marker placed between the degree number and the minutes in every coordinate text below.
std::string const DEG = "\xC2\xB0";

TEST(ParseGPSCoordinate, AcceptedTexts) {
  struct Case {
    std::string text;
    double expected;
  };
  // S and W make the value negative, spaces may follow each mark, and seconds may end in a bare
  // dot.
  std::vector<Case> const cases = {
      {"48" + DEG + "8'24.5\"N", 48.0 + 8.0 / 60.0 + 24.5 / 3600.0},
      {"48" + DEG + " 8' 24.5\" S", -(48.0 + 8.0 / 60.0 + 24.5 / 3600.0)},
      {"11" + DEG + "34'0\"E", 11.0 + 34.0 / 60.0},
      {"11" + DEG + "34'0.\"W", -(11.0 + 34.0 / 60.0)},
      {"0" + DEG + "61'0\"N", 61.0 / 60.0},  // minutes have no upper bound
      {"200" + DEG + "0'7200\"E", 202.0},    // nor have degrees and seconds
  };
  for (auto const& t : cases) {
    SCOPED_TRACE(t.text);
    EXPECT_NEAR(parseGPSCoordinate(t.text), t.expected, 1e-12);
  }
  // Worked value: 48 + 8/60 + 24.5/3600 = 48 + 0.133333 + 0.006806 = 48.140139.
  EXPECT_NEAR(parseGPSCoordinate("48" + DEG + "8'24.5\"N"), 48.140138, 1e-6);
}

TEST(ParseGPSCoordinate, RejectedTexts) {
  // Rejected in turn: no hemisphere letter, fractional degrees, a leading or trailing space, a
  // minus sign, a decimal comma, no degree marker, and empty text.
  for (std::string const& text : std::vector<std::string>{
           "48" + DEG + "8'24.5\"", "48.5" + DEG + "8'24.5\"N", " 48" + DEG + "8'24.5\"N",
           "48" + DEG + "8'24.5\"N ", "-48" + DEG + "8'24.5\"N", "48" + DEG + "8'24,5\"N",
           "48 8'24.5\"N", ""}) {
    SCOPED_TRACE(text);
    try {
      parseGPSCoordinate(text);
      FAIL() << "accepted";
    } catch (std::runtime_error const& e) {
      // The message repeats the whole input text after a fixed prefix.
      EXPECT_EQ(std::string(e.what()), "Unable to convert GPS coordinates: " + text);
    }
  }
  // A degree number too large to convert raises out_of_range rather than the runtime_error above.
  EXPECT_THROW(parseGPSCoordinate("99999999999" + DEG + "0'0\"N"), std::out_of_range);
}

TEST(ParseGPS, ChecksHemispheresBeforeParsing) {
  auto const position = parseGPS("48" + DEG + "8'24.5\"N", "11" + DEG + "34'0\"W");
  EXPECT_NEAR(position.first, 48.140138, 1e-6);
  EXPECT_NEAR(position.second, -11.566667, 1e-6);
  // The latitude check comes first, even when both texts are also malformed.
  EXPECT_THAT([] { parseGPS("garbage E", "garbage S"); },
              testing::ThrowsMessage<std::runtime_error>(
                  "Could not parse GPS: latitude must not contain E or W!"));
  // With a valid latitude, the longitude's hemisphere check is the one that fails.
  EXPECT_THAT([] { parseGPS("48" + DEG + "8'24.5\"N", "garbage S"); },
              testing::ThrowsMessage<std::runtime_error>(
                  "Could not parse GPS: longitude must not contain N or S!"));
}

TEST(GPSDistance, Haversine) {
  auto const origin = toRadians({0.0, 0.0});
  EXPECT_EQ(computeGPSDistance(origin, origin), 0.0f);
  // One degree of longitude on the equator is about 6371 km times pi/180, which is 111195 m.
  EXPECT_NEAR(computeGPSDistance(origin, toRadians({0.0, 1.0})), 111195.0f, 1.0f);
  auto const r = toRadians({180.0, -90.0});
  EXPECT_DOUBLE_EQ(r.first, 3.141592653589793);
  EXPECT_DOUBLE_EQ(r.second, -1.5707963267948966);
}

TEST(DepthFirstSearch, VisitingOrder) {
  struct Case {
    std::string name;
    std::unordered_map<int, std::unordered_set<int>> adjacency;
    std::vector<int> candidates;
    int start;
    std::vector<int> expected;
  };
  // Neighbours are visited in the reverse of their candidate order, and only through candidates. A
  // start that has no adjacency entry is returned alone.
  std::vector<Case> const cases = {
      {"last candidate neighbour first",
       {{1, {2, 3}}, {2, {1, 4}}, {3, {1}}, {4, {2}}},
       {1, 2, 3, 4},
       1,
       {1, 3, 2, 4}},
      {"candidate order decides, not node value",
       {{1, {2, 3}}, {2, {1}}, {3, {1}}},
       {3, 2, 1},
       1,
       {1, 2, 3}},
      {"non-candidates are ignored", {{1, {2, 3}}, {2, {1}}, {3, {1}}}, {1, 2}, 1, {1, 2}},
      {"start without entry", {{2, {3}}}, {2, 3}, 1, {1}},
      {"start that is no candidate comes first", {{5, {1}}, {1, {5}}}, {1}, 5, {5, 1}},
      {"separate component not reached",
       {{1, {2}}, {2, {1}}, {3, {4}}, {4, {3}}},
       {1, 2, 3, 4},
       1,
       {1, 2}},
  };
  for (auto const& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(depthFirstSearch(t.adjacency, t.candidates, t.start), t.expected);
  }
}

TEST(Combination, Invariants) {
  EXPECT_THAT(
      [] {
        Combination({0, 1, 2}, 2, 5);
      },
      testing::ThrowsMessage<std::length_error>("Combination must not exceed maximum length!"));
  EXPECT_THAT(
      [] {
        Combination({0, 3}, 3, 2);
      },
      testing::ThrowsMessage<std::invalid_argument>(
          "Combination values must not exceed number of elements!"));
  // Length is checked before values.
  EXPECT_THROW(Combination({9, 9, 9}, 2, 2), std::length_error);
  Combination const accepted({0, 2}, 3, 2);
  EXPECT_EQ(accepted.values(), (std::vector<unsigned long>{0, 2}));

  // The two equal {0, 2} keys collapse into one entry, while {2, 0} stays separate, so value order
  // counts for equality and hashing.
  std::unordered_set<Combination, CombinationHash> keys;
  keys.insert(Combination({0, 2}, 3, 2));
  keys.insert(Combination({0, 2}, 3, 2));
  keys.insert(Combination({2, 0}, 3, 2));
  EXPECT_EQ(keys.size(), 2u);
}

}  // namespace
