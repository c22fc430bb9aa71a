#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "qor/algorithms/misc/ImageClustering.hpp"

namespace {

using namespace qor::algorithms::misc;

using Descriptors =
    std::unordered_map<RegionKey, std::vector<float>, qor::algorithms::StringIdPairHash>;
using UserClusters = std::unordered_map<RegionKey, int, qor::algorithms::StringIdPairHash>;
using Times = std::unordered_map<unsigned long long, long>;

RegionKey key(unsigned long long id) { return {"file:///p/" + std::to_string(id) + ".jpg", id}; }

// Clusters as sets of ids, so that comparisons ignore the order inside a
// cluster and among clusters of equal size.
std::multiset<std::set<unsigned long long>> asSets(RegionClusters const& clusters) {
  std::multiset<std::set<unsigned long long>> sets;
  for (auto const& cluster : clusters) {
    std::set<unsigned long long> ids;
    for (RegionKey const& k : cluster) {
      ids.insert(k.second);
    }
    sets.insert(ids);
  }
  return sets;
}

std::multiset<std::set<unsigned long long>> asSets(IdClusters const& clusters) {
  std::multiset<std::set<unsigned long long>> sets;
  for (auto const& cluster : clusters) {
    sets.insert(std::set<unsigned long long>(cluster.begin(), cluster.end()));
  }
  return sets;
}

bool largestFirst(auto const& clusters) {
  return std::is_sorted(clusters.begin(), clusters.end(),
                        [](auto const& a, auto const& b) { return a.size() > b.size(); });
}

// Two chains of 2-d points, each point 0.5 from the next (squared 0.25); the
// chains lie 100 apart.
Descriptors twoGroups() {
  Descriptors d;
  for (unsigned long long i = 0; i < 5; ++i) {
    d[key(i)] = {0.5f * static_cast<float>(i), 0.0f};
  }
  for (unsigned long long i = 5; i < 8; ++i) {
    d[key(i)] = {100.0f, 0.5f * static_cast<float>(i)};
  }
  return d;
}

TEST(ImageClustering, EmptyInputGivesNoClusters) {
  EXPECT_TRUE(clusterImagesWithChineseWhispers({}, 1.0f, 10, {}).empty());
  EXPECT_TRUE(clusterGPSCoordinates({}, 100.0f, 10).empty());
  EXPECT_TRUE(clusterByTimestamp({}, 60.0f).empty());
  EXPECT_TRUE(findImportantMoments({}, 60.0f).empty());
}

TEST(ImageClustering, ChineseWhispersSeparatesDistantGroups) {
  Descriptors const d = twoGroups();
  RegionClusters const clusters = clusterImagesWithChineseWhispers(d, 0.3f, 20, {});
  EXPECT_EQ(asSets(clusters),
            (std::multiset<std::set<unsigned long long>>{{0, 1, 2, 3, 4}, {5, 6, 7}}));
  EXPECT_TRUE(largestFirst(clusters));
  // The random order is seeded: equal input, equal output.
  EXPECT_EQ(clusterImagesWithChineseWhispers(d, 0.3f, 20, {}), clusters);
}

TEST(ImageClustering, MembersComeInOrderOfConfidence) {
  // A path 1 - 2 - 3 with a close first pair (squared distance 0.01) and a
  // far second pair (0.09, the largest, so weight 0.000001). All share one
  // label; confidence is the winning weight over the node's edge count:
  // about 0.89 for 1, 0.44 for 2, 0.000001 for 3.
  Descriptors const d{{key(3), {0.4f}}, {key(1), {0.0f}}, {key(2), {0.1f}}};
  RegionClusters const clusters = clusterImagesWithChineseWhispers(d, 0.1f, 10, {});
  EXPECT_EQ(clusters, (RegionClusters{{key(1), key(2), key(3)}}));
}

TEST(ImageClustering, EveryItemAloneWithoutEdgesOrWithoutRounds) {
  Descriptors const d = twoGroups();
  auto const singletons =
      std::multiset<std::set<unsigned long long>>{{0}, {1}, {2}, {3}, {4}, {5}, {6}, {7}};
  EXPECT_EQ(asSets(clusterImagesWithChineseWhispers(d, 0.0f, 20, {})), singletons);
  EXPECT_EQ(asSets(clusterImagesWithChineseWhispers(d, -1.0f, 20, {})), singletons);
  EXPECT_EQ(asSets(clusterImagesWithChineseWhispers(d, 0.3f, 0, {})), singletons);
  Descriptors const one{{key(9), {1.0f}}};
  EXPECT_EQ(asSets(clusterImagesWithChineseWhispers(one, 5.0f, 20, {})),
            (std::multiset<std::set<unsigned long long>>{{9}}));
}

TEST(ImageClustering, TwoIdenticalDescriptorsJoinInOneRound) {
  // Distance 0 is the largest distance, which then counts as 1: both edges
  // weigh 1 and the first vote already joins the pair.
  Descriptors const d{{key(1), {3.0f, 4.0f}}, {key(2), {3.0f, 4.0f}}, {key(3), {50.0f, 50.0f}}};
  EXPECT_EQ(asSets(clusterImagesWithChineseWhispers(d, 1.0f, 1, {})),
            (std::multiset<std::set<unsigned long long>>{{1, 2}, {3}}));
}

TEST(ImageClustering, UserClustersStayFixedAndAttractTheirNeighbours) {
  // 0 and 7 are user-clustered under different ids: they share an edge (as
  // every pair of user-clustered items does) but keep their own labels; the
  // free items, each closest to the fixed item at the centre of its group,
  // follow it.
  Descriptors const d{
      {key(0), {0.0f, 0.0f}},   {key(1), {0.1f, 0.0f}},  {key(2), {-0.1f, 0.0f}},
      {key(3), {0.0f, 0.1f}},   {key(4), {0.0f, -0.1f}}, {key(7), {100.0f, 0.0f}},
      {key(5), {100.1f, 0.0f}}, {key(6), {99.9f, 0.0f}},
  };
  UserClusters const user{{key(0), 100}, {key(7), 200}};
  RegionClusters const clusters = clusterImagesWithChineseWhispers(d, 0.3f, 20, user);
  EXPECT_EQ(asSets(clusters),
            (std::multiset<std::set<unsigned long long>>{{0, 1, 2, 3, 4}, {5, 6, 7}}));

  // Same cluster id for items of both groups: with no rounds the fixed pair
  // is still one cluster through its own edge; the free items stay alone.
  UserClusters const joined{{key(0), 5}, {key(7), 5}};
  EXPECT_EQ(asSets(clusterImagesWithChineseWhispers(d, 0.3f, 0, joined)),
            (std::multiset<std::set<unsigned long long>>{{0, 7}, {1}, {2}, {3}, {4}, {5}, {6}}));
}

TEST(ImageClustering, LoneUserClusteredItemAndUnknownUserKeys) {
  Descriptors d = twoGroups();
  d[key(20)] = {-500.0f, -500.0f};
  // key(99) has no descriptor: it is ignored rather than taking a label.
  UserClusters const user{{key(20), 1}, {key(99), 2}};
  EXPECT_EQ(asSets(clusterImagesWithChineseWhispers(d, 0.3f, 20, user)),
            (std::multiset<std::set<unsigned long long>>{{0, 1, 2, 3, 4}, {5, 6, 7}, {20}}));
}

TEST(ImageClustering, GpsPositionsClusterByMetres) {
  auto const radians = [](double lat, double lon) {
    return std::make_pair(lat * std::numbers::pi / 180.0, lon * std::numbers::pi / 180.0);
  };
  // About 11 m apart in Munich; Berlin is 500 km away.
  std::unordered_map<unsigned long long, std::pair<double, double>> const positions{
      {1, radians(48.1371, 11.5754)}, {2, radians(48.1372, 11.5754)},
      {3, radians(48.1373, 11.5754)}, {4, radians(52.5200, 13.4050)},
      {5, radians(52.5201, 13.4050)},
  };
  EXPECT_EQ(asSets(clusterGPSCoordinates(positions, 100.0f, 10)),
            (std::multiset<std::set<unsigned long long>>{{1, 2, 3}, {4, 5}}));
  EXPECT_EQ(asSets(clusterGPSCoordinates(positions, 1.0f, 10)),
            (std::multiset<std::set<unsigned long long>>{{1}, {2}, {3}, {4}, {5}}));
}

TEST(ImageClustering, TimestampsSplitOnlyAtGapsLongerThanTheThreshold) {
  Times const times{{30, 121}, {10, 0}, {20, 60}};
  EXPECT_EQ(clusterByTimestamp(times, 60.0f), (IdClusters{{10, 20}, {30}}));
  EXPECT_EQ(clusterByTimestamp(times, 61.0f), (IdClusters{{10, 20, 30}}));
  EXPECT_EQ(clusterByTimestamp(times, 0.0f), (IdClusters{{10}, {20}, {30}}));
}

TEST(ImageClustering, ImportantMoments) {
  struct Case {
    char const* what;
    std::vector<long> seconds;  // photo k has id k + 1
    float window;
    IdClusters expected;
  };
  std::vector<long> steady;
  for (long t = 0; t <= 150; t += 10) {
    steady.push_back(t);
  }
  IdClusters const allSteady{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  Case const cases[] = {
      {"tight run, then a far photo", {0, 10, 20, 30, 500}, 100.0f, {{1, 2, 3, 4}}},
      {"two photos are no moment", {0, 10}, 100.0f, {}},
      {"a steady run extends beyond the window", steady, 50.0f, allSteady},
      {"uneven gaps exceed the limit", {0, 1, 90}, 100.0f, {}},
      {"two moments", {0, 5, 10, 1000, 1002, 1004, 1006}, 30.0f, {{1, 2, 3}, {4, 5, 6, 7}}},
  };
  for (Case const& c : cases) {
    Times times;
    for (std::size_t k = 0; k < c.seconds.size(); ++k) {
      times[k + 1] = c.seconds[k];
    }
    EXPECT_EQ(findImportantMoments(times, c.window), c.expected) << c.what;
  }
}

TEST(ImageClustering, SortClustersPutsTheLargestFirst) {
  IdClusters ids{{1}, {2, 3, 4}, {}, {5, 6}};
  sortClusters(ids);
  EXPECT_EQ(ids, (IdClusters{{2, 3, 4}, {5, 6}, {1}, {}}));
  RegionClusters regions{{key(1)}, {key(2), key(3)}};
  sortClusters(regions);
  EXPECT_EQ(regions, (RegionClusters{{key(2), key(3)}, {key(1)}}));
}

}  // namespace
