// The building blocks of duplicate finding: adjacency maps on threads and
// over codes, components and merges against their literal forms, and the
// small group rules.

#include "DuplicateClusters.hpp"

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {
namespace {

using algorithms::misc::matchHashes;

// Flattens a map into (key, neighbour) pairs, so two maps compare equal whatever the order of keys
// and neighbours; a key with an empty neighbour set adds no pair.
std::set<std::pair<int, int>> pairsOf(AdjacencyMap const& map) {
  std::set<std::pair<int, int>> pairs;
  for (auto const& [i, neighbours] : map) {
    for (int j : neighbours) pairs.emplace(i, j);
  }
  return pairs;
}

// Descriptors on a line, so that neighbours lie within small limits.
std::vector<std::vector<float>> descriptors(std::size_t n, std::mt19937& random) {
  // Each descriptor takes two coordinates from [0, 10) drawn from the caller's generator, so a
  // fixed seed repeats the same list.
  std::uniform_real_distribution<float> place(0.0F, 10.0F);
  std::vector<std::vector<float>> result;
  for (std::size_t i = 0; i < n; ++i) result.push_back({place(random), place(random)});
  return result;
}

float squared(std::vector<float> const& a, std::vector<float> const& b, float const& limit) {
  return algorithms::misc::computeDistance(a, b, limit);
}

// A new task per call, so progress and cancel state never carry from one check to the next.
AsyncTask task() { return AsyncTask(AsyncTaskType::FIND_DUPLICATE_IMAGES); }

// Row i is compared with every later row, so row 0 of n rows holds n-1 pairs. Rows are paired from
// both ends to even out the work: for n = 5, rows 0 and 3 hold 4 + 1 pairs and rows 1 and 2 hold 3
// + 2. For n = 4, row 2 joins row 0 (3 + 1) and row 1 stands alone. One element has no pair and so
// no item.
TEST(AdjacencyMapTest, WorkItemsPairRowsOfEqualWork) {
  using Items = std::vector<std::vector<std::size_t>>;
  EXPECT_EQ(balancedWorkItems(1), Items{});
  EXPECT_EQ(balancedWorkItems(2), (Items{{0}}));
  EXPECT_EQ(balancedWorkItems(4), (Items{{0, 2}, {1}}));
  EXPECT_EQ(balancedWorkItems(5), (Items{{0, 3}, {1, 2}}));
}

// The reference map comes from 0 threads. Thread counts of 3 and 64 exceed the row count for small
// n, and 64 exceeds the 59 rows of n = 60.
TEST(AdjacencyMapTest, ThreadedMapsEqualTheSingleThreadedOneAndAddTheirProgress) {
  std::mt19937 random(3);
  for (std::size_t const n : {0, 1, 2, 7, 60}) {
    auto const elements = descriptors(n, random);
    AsyncTask single = task();
    auto const expected =
        pairsOf(determineAdjacencyMap(elements, 1.5F, squared, 0, single, true, 0.5F));
    for (int const threads : {1, 3, 64}) {
      AsyncTask threaded = task();
      threaded.setProgress(20.0F);
      EXPECT_EQ(
          pairsOf(determineAdjacencyMap(elements, 1.5F, squared, threads, threaded, true, 0.5F)),
          expected)
          << n << " " << threads;
      // A task started at 20 with reporting on and share 0.5 is expected to end at 60. Below two
      // elements there is no pair, so progress is not checked.
      if (n >= 2) {
        EXPECT_NEAR(threaded.progress().first, 60.0F, 1e-3F) << n << " " << threads;
      }
    }
  }
}

TEST(AdjacencyMapTest, ALimitEqualToTheDistanceIsAdjacent) {
  std::vector<std::vector<float>> const elements = {{0.0F}, {2.0F}, {2.5F}};
  AsyncTask t = task();
  EXPECT_EQ(pairsOf(determineAdjacencyMap(elements, 4.0F, squared, 2, t, false, 1.0F)),
            (std::set<std::pair<int, int>>{{0, 1}, {1, 0}, {1, 2}, {2, 1}}));
  // With reporting off (false), the task's progress is expected to stay at 0.
  EXPECT_EQ(t.progress().first, 0.0F);
}

TEST(AdjacencyMapTest, CodeMapsEqualTheMapOfTheLevelWalk) {
  std::mt19937 random(11);
  std::vector<std::vector<char>> codes;
  for (int i = 0; i < 80; ++i) {
    std::vector<char> code(32);
    for (char& byte : code) byte = static_cast<char>(random());
    // Every fourth code is a copy of an earlier one with one byte altered, so near pairs exist.
    // For example, i = 3 copies codes[1] and i = 79 copies codes[26]; i / 3 is always below i.
    if (i % 4 == 3) {
      code = codes[static_cast<std::size_t>(i / 3)];
      code[random() % 32] ^= 0x13;
    }
    codes.push_back(code);
  }
  auto const walk = [](std::vector<char> const& a, std::vector<char> const& b,
                       unsigned const& limit) {
    // The level walk on its own, with the same 256 and 4 that the code map gets. 32 bytes hold 256
    // bits.
    return matchHashes(a.data(), b.data(), 256, 4, limit);
  };
  // Limits run from exact matches only up to 400, on 0 and 4 threads.
  for (unsigned const limit : {0u, 5u, 25u, 400u}) {
    for (int const threads : {0, 4}) {
      AsyncTask a = task();
      AsyncTask b = task();
      EXPECT_EQ(pairsOf(determineCodeAdjacencyMap(codes, 256, 4, limit, threads, a, false, 1.0F)),
                pairsOf(determineAdjacencyMap(codes, limit, walk, threads, b, false, 1.0F)))
          << limit << " " << threads;
    }
  }
}

TEST(AdjacencyMapTest, ACancelEndsThreadsWith602AndAFailureIsRaisedAfterTheJoin) {
  // All 50 elements are equal, so every pair is adjacent and every row has work when the cancel is
  // seen.
  std::vector<std::vector<float>> const elements(50, std::vector<float>{0.0F});
  AsyncTask canceled = task();
  canceled.cancel();
  try {
    determineAdjacencyMap(elements, 1.0F, squared, 4, canceled, false, 1.0F);
    FAIL() << "no cancellation";
  } catch (error_handling::TessivException const& e) {
    EXPECT_EQ(e.statusCode(), 602U);
  }
  AsyncTask t = task();
  auto const throwing = [](std::vector<float> const&, std::vector<float> const&, float const&) {
    throw std::runtime_error("broken distance");
    // Never reached. It gives the lambda the float return type the distance parameter needs.
    return 0.0F;
  };
  EXPECT_THROW(determineAdjacencyMap(elements, 1.0F, throwing, 4, t, false, 1.0F),
               std::runtime_error);
}

// The components as the plain walk over a candidate list finds them.
IndexClusters literalComponents(AdjacencyMap const& adjacency) {
  // Candidates start as all keys in map order. Nodes found by a search are removed, so later
  // searches cannot reach them again.
  std::vector<int> candidates;
  for (auto const& [key, neighbours] : adjacency) candidates.push_back(key);
  IndexClusters components;
  std::set<int> assigned;
  for (auto const& [key, neighbours] : adjacency) {
    // Skips a key that an earlier search already placed, so each component is emitted once.
    if (assigned.count(key)) continue;
    std::vector<int> const component =
        algorithms::misc::depthFirstSearch(adjacency, candidates, key);
    for (int node : component) {
      assigned.insert(node);
      candidates.erase(std::remove(candidates.begin(), candidates.end(), node), candidates.end());
    }
    components.push_back(component);
  }
  return components;
}

TEST(ComponentsTest, FastComponentsEqualTheLiteralWalkOnRandomMaps) {
  std::mt19937 random(5);
  // Forty maps of 5 to 64 nodes with fewer than twice as many edges. EXPECT_EQ on vectors also
  // requires the same component order and the same order inside each component.
  for (int round = 0; round < 40; ++round) {
    AdjacencyMap map;
    int const nodes = 5 + static_cast<int>(random() % 60);
    int const edges = static_cast<int>(random() % (2 * nodes));
    for (int e = 0; e < edges; ++e) {
      int const i = static_cast<int>(random() % nodes);
      int const j = static_cast<int>(random() % nodes);
      map[i].insert(j);
      // Some maps are not symmetric, and some nodes are no keys.
      if (round % 3 != 0 || e % 2 == 0) map[j].insert(i);
    }
    EXPECT_EQ(findConnectedComponents(map, nullptr, false, 1.0F), literalComponents(map)) << round;
  }
}

TEST(ComponentsTest, ProgressAndCancelOfTheWalk) {
  // Node 2 is absent, so the map has exactly two components, {0, 1} and {3, 4}.
  AdjacencyMap const map = {{0, {1}}, {1, {0}}, {3, {4}}, {4, {3}}};
  AsyncTask t = task();
  t.setProgress(50.0F);
  EXPECT_EQ(findConnectedComponents(map, &t, true, 0.5F).size(), 2U);
  // Starting at 50 with share 0.5, the walk is expected to end at 75.
  EXPECT_FLOAT_EQ(t.progress().first, 75.0F);
  std::vector<DuplicateImageResult> members;
  for (unsigned long long id = 0; id < 5; ++id)
    members.emplace_back(RegisteredImage(id), 1.0, false, false);
  AsyncTask quiet = task();
  auto const results = determineConnectedComponentResults(members, map, quiet);
  EXPECT_EQ(results.size(), 2U);
  // This call takes no progress share, and the task is expected to stay at 0.
  EXPECT_EQ(quiet.progress().first, 0.0F);
  AsyncTask canceled = task();
  canceled.cancel();
  EXPECT_THROW(findConnectedComponents(map, &canceled, true, 1.0F),
               error_handling::TessivException);
}

std::vector<RegisteredImage> photos(std::vector<unsigned long long> const& ids) {
  std::vector<RegisteredImage> result;
  for (auto id : ids) result.emplace_back(id);
  return result;
}

// Compares clusters as sets of custom ids. Order is ignored, and repeated ids or equal clusters
// collapse.
std::set<std::set<unsigned long long>> idSets(PhotoClusters const& clusters) {
  std::set<std::set<unsigned long long>> sets;
  for (auto const& cluster : clusters) {
    std::set<unsigned long long> ids;
    for (auto const& photo : cluster) ids.insert(photo.customId());
    sets.insert(ids);
  }
  return sets;
}

// Merging as the pairwise test over all groups and a walk over them does it.
PhotoClusters literalCombine(PhotoClusters const& a, PhotoClusters const& b) {
  AdjacencyMap graph;
  int const n = static_cast<int>(a.size());
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < static_cast<int>(b.size()); ++j) {
      if (clustersShareImage(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(j)])) {
        graph[i].insert(n + j);
        graph[n + j].insert(i);
      }
    }
  }
  PhotoClusters result;
  std::set<int> merged;
  for (auto const& component : findConnectedComponents(graph, nullptr, true, 1.0F)) {
    std::set<unsigned long long> ids;
    for (int node : component) {
      merged.insert(node);
      for (auto const& photo :
           node < n ? a[static_cast<std::size_t>(node)] : b[static_cast<std::size_t>(node - n)]) {
        ids.insert(photo.customId());
      }
    }
    result.push_back(photos({ids.begin(), ids.end()}));
  }
  // Groups that share with nothing on the other side keep their place, a's first and then b's.
  for (int i = 0; i < n; ++i) {
    if (!merged.count(i)) result.push_back(a[static_cast<std::size_t>(i)]);
  }
  for (int j = 0; j < static_cast<int>(b.size()); ++j) {
    if (!merged.count(n + j)) result.push_back(b[static_cast<std::size_t>(j)]);
  }
  return result;
}

TEST(CombineTest, MergingEqualsTheLiteralFormOnRandomGroups) {
  std::mt19937 random(9);
  for (int round = 0; round < 40; ++round) {
    // Makes count groups of random ids below 60. The loop bound draws anew on each pass.
    auto const groups = [&](std::size_t count) {
      PhotoClusters clusters;
      for (std::size_t g = 0; g < count; ++g) {
        std::vector<unsigned long long> ids;
        for (unsigned k = 0; k < 1 + random() % 3; ++k) ids.push_back(random() % 60);
        clusters.push_back(photos(ids));
      }
      return clusters;
    };
    PhotoClusters const a = groups(random() % 12);
    PhotoClusters const b = groups(random() % 12);
    PhotoClusters const fast = combineClusters(a, b);
    PhotoClusters const literal = literalCombine(a, b);
    EXPECT_EQ(idSets(fast), idSets(literal)) << round;
    // Asserted rather than expected, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(fast.size(), literal.size()) << round;
    // The unmerged groups close the list in the same order.
    std::size_t const mergedCount = fast.size() - [&] {
      std::size_t unmerged = 0;
      for (auto const& cluster : a)
        unmerged += !std::any_of(b.begin(), b.end(), [&](auto const& other) {
          return clustersShareImage(cluster, other);
        });
      for (auto const& cluster : b)
        unmerged += !std::any_of(a.begin(), a.end(), [&](auto const& other) {
          return clustersShareImage(cluster, other);
        });
      return unmerged;
    }();
    for (std::size_t i = mergedCount; i < fast.size(); ++i) {
      EXPECT_EQ(idSets({fast[i]}), idSets({literal[i]})) << round << " " << i;
    }
  }
  EXPECT_EQ(idSets(combineClusters({photos({1, 2}), photos({5, 6})}, {photos({2, 5})})),
            (std::set<std::set<unsigned long long>>{{1, 2, 5, 6}}));
}

TEST(GroupRulesTest, EqualCodesAndEqualTimesFormGroups) {
  database::operations::BitcodesResult rows;
  // Ids 1 and 2 share 'a', 4 to 6 share 'c', and 3 stands alone with 'b'.
  for (auto const& [id, code] : std::vector<std::pair<unsigned long long, std::vector<char>>>{
           {1, {'a'}}, {2, {'a'}}, {3, {'b'}}, {4, {'c'}}, {5, {'c'}}, {6, {'c'}}}) {
    rows.elements().emplace_back(RegisteredImage(id), code);
  }
  EXPECT_EQ(idSets(determineBitcodeClusters(rows)),
            (std::set<std::set<unsigned long long>>{{1, 2}, {4, 5, 6}}));
  messages::FindDuplicateImagesRequest::Timestamps const times = {{1, 100}, {2, 100}, {3, 200}};
  EXPECT_EQ(idSets(determineTimestampClusters({1, 2, 3}, times)),
            (std::set<std::set<unsigned long long>>{{1, 2}, {3}}));
  // Image 2 is not in the list, so 1 is alone at time 100.
  EXPECT_EQ(idSets(determineTimestampClusters({1, 3}, times)),
            (std::set<std::set<unsigned long long>>{{1}, {3}}));
  EXPECT_TRUE(determineTimestampClusters({}, times).empty());
}

TEST(GroupRulesTest, OriginsAndConnectedness) {
  ResultClusters const withOrigins =
      addOrigins({photos({1, 2}), photos({1, 3}), photos({4}), photos({5})}, {1, 4}, {2, 4});
  ResultClusters const kept = removeClustersWithSingleOrigin(withOrigins);
  ASSERT_EQ(kept.size(), 2U);
  EXPECT_EQ(kept[0].size(), 2U);
  EXPECT_EQ(kept[1].front().registeredImage().customId(), 4U);
  std::vector<int> twenty(20);
  std::iota(twenty.begin(), twenty.end(), 0);
  // Twenty indices with an empty map, 0.05 and 5 are expected to come back as one cluster; with -3
  // no cluster is expected.
  EXPECT_EQ(ensureConnectedness(twenty, {}, 0.05F, 5), IndexClusters{twenty});
  EXPECT_EQ(ensureConnectedness({0, 1, 2}, {}, 0.5F, -3), IndexClusters{});
}

}  // namespace
}  // namespace qor::tessiv::engine
