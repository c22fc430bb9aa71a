/*
 * Groups items into clusters in three ways. Descriptor vectors and GPS positions become a weighted
 * graph whose edges join pairs closer than a threshold. Chinese whispers label voting runs over
 * that graph, and clusters are assembled from the final labels. With user clusters, the
 * user-clustered items are joined at distance 0 and keep fixed labels while the other items vote.
 * Timestamps are sorted by time and then either cut at every large gap or searched for dense
 * bursts. One numbering of the input map indexes the graph, labels, confidences and keys alike, so
 * numbering comes first.
 */
#include "qor/algorithms/misc/ImageClustering.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <set>
#include <unordered_set>

#include "qor/algorithms/misc/HashMatching.hpp"

namespace qor::algorithms::misc {
namespace {

// Chinese whispers: C. Biemann, "Chinese Whispers - an Efficient Graph
// Clustering Algorithm and its Application to Natural Language Processing
// Problems", TextGraphs workshop, 2006.

struct AdjacencyListEntry {
  int node;
  // Holds the raw distance until _buildGraph rescales it in place into a weight in (0, 1].
  float weight;
};

// Items are numbered 0 .. n-1; an item is a graph node once it has an edge,
// and the graph's order is the order of the item numbers.
using Graph = std::vector<std::vector<AdjacencyListEntry>>;

bool _isNode(Graph const& graph, int item) { return !graph[item].empty(); }

// Keys and values of the input map, numbered in its iteration order.
template <class Key, class Value>
struct NumberedItems {
  std::vector<Key> keys;
  // Pointers into the input map's values, valid while that map lives and the entry is not erased.
  std::vector<Value const*> values;
};

// Keys and value pointers share an index, so item i is keys[i] with *values[i]. The numbering
// follows the map's unspecified iteration order.
template <class Key, class Value, class Hash>
NumberedItems<Key, Value> _numberItems(std::unordered_map<Key, Value, Hash> const& items) {
  NumberedItems<Key, Value> numbered;
  numbered.keys.reserve(items.size());
  numbered.values.reserve(items.size());
  for (auto const& [key, value] : items) {
    numbered.keys.push_back(key);
    numbered.values.push_back(&value);
  }
  return numbered;
}

// Edges between all pairs closer than `threshold`; a pair of two
// user-clustered items counts as distance 0 without measuring. Weights run
// from 1 (distance 0) down to 0.000001 (the farthest edge).
template <class Value>
Graph _buildGraph(std::vector<Value const*> const& values,
                  std::function<float(Value const&, Value const&)> const& distance, float threshold,
                  std::vector<bool> const& userClustered) {
  // Each pair is measured once (j > i) and its edge stored on both ends, so n items cost up to
  // n(n-1)/2 distance calls.
  int const n = static_cast<int>(values.size());
  Graph graph(n);
  float largest = 0.0f;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      bool const bothFixed = !userClustered.empty() && userClustered[i] && userClustered[j];
      float const d = bothFixed ? 0.0f : distance(*values[i], *values[j]);
      if (d < threshold) {
        graph[i].push_back({j, d});
        graph[j].push_back({i, d});
        largest = std::max(largest, d);
      }
    }
  }
  // Keeps the division defined when there is no edge or every edge has distance 0; every weight
  // then becomes 1.
  if (largest == 0.0f) {
    largest = 1.0f;
  }
  for (auto& edges : graph) {
    for (AdjacencyListEntry& edge : edges) {
      // weight = 1 - 0.999999 * d / largest. With largest 2, a distance of 0.5 gives about 0.75.
      // Every weight stays above 0, which _chineseWhispers relies on to spot labels not yet seen.
      edge.weight = std::fma(edge.weight / largest, -0.999999f, 1.0f);
    }
  }
  return graph;
}

// Uniform draw from 0 .. m-1: the low bits of the generator's output, drawn
// again while out of range.
std::uint32_t _draw(std::mt19937& generator, std::uint32_t m) {
  int bits = 0;
  // bits ends as the smallest count with 2^bits >= m. For example, m = 5 gives 3 bits and mask 7,
  // and draws of 5, 6 and 7 are rejected.
  while (bits < 32 && (std::uint64_t{1} << bits) < m) {
    ++bits;
  }
  // Shifting a 32-bit 1 by 32 is undefined, hence the separate all-ones mask for m above 2^31.
  std::uint32_t const mask = bits == 32 ? 0xffffffffu : (std::uint32_t{1} << bits) - 1;
  std::uint32_t r = 0;
  // Rejecting out-of-range draws instead of taking a remainder keeps every value in 0 .. m-1
  // equally likely.
  do {
    r = static_cast<std::uint32_t>(generator()) & mask;
  } while (r >= m);
  return r;
}

// Fisher–Yates from the front: position k swaps with one of positions k .. size-1. It is built on
// _draw rather than std::shuffle, whose algorithm the standard leaves to each library, so one seed
// gives one order everywhere.
void _shuffle(std::vector<int>& nodes, std::mt19937& generator) {
  for (std::size_t k = 0; k + 1 < nodes.size(); ++k) {
    // m is at least 2 here, as the loop stops before the last position.
    auto const r = _draw(generator, static_cast<std::uint32_t>(nodes.size() - k));
    if (r != 0) {
      std::swap(nodes[k], nodes[k + r]);
    }
  }
}

// Label voting. Empty `labels` start as every node its own label with
// confidence 1. Fixed nodes never change. Each free node takes the label with
// the largest summed edge weight among its neighbours (ties: the smallest
// label); the rounds stop early once no label changes.
void _chineseWhispers(Graph const& graph, std::vector<int>& labels, std::vector<float>& confidences,
                      unsigned iterations, std::vector<bool> const& fixed) {
  int const n = static_cast<int>(graph.size());
  // The user-input path passes labels and confidences already filled; the plain path passes them
  // empty.
  if (labels.empty()) {
    labels.resize(n);
    for (int i = 0; i < n; ++i) {
      labels[i] = i;
    }
    confidences.assign(n, 1.0f);
  }
  std::vector<int> freeNodes;
  for (int v = 0; v < n; ++v) {
    // Edgeless nodes and fixed nodes are never visited. Fixed nodes still vote for their
    // neighbours through their labels.
    if (_isNode(graph, v) && (fixed.empty() || !fixed[v])) {
      freeNodes.push_back(v);
    }
  }
  // A fixed seed makes the visiting order, and so the clusters, repeat across runs for the same
  // item numbering.
  std::mt19937 generator(42);
  // Labels are item numbers, so a flat table indexed by label holds the sums.
  std::vector<float> sums(n, 0.0f);
  // Lists the labels with non-zero sums for the current node, so only those are scanned and reset
  // instead of the whole table.
  std::vector<int> touched;
  for (unsigned iteration = 0; iteration < iterations; ++iteration) {
    // Each round shuffles a fresh copy of the free nodes. Labels change in place, so later nodes
    // in a round already see earlier changes.
    std::vector<int> order = freeNodes;
    _shuffle(order, generator);
    bool changed = false;
    for (int v : order) {
      touched.clear();
      for (AdjacencyListEntry const& edge : graph[v]) {
        if (edge.node == v) {
          continue;
        }
        int const label = labels[edge.node];
        // A zero sum marks a label's first sighting, because every weight is above 0. This keeps
        // touched free of duplicates.
        if (sums[label] == 0.0f) {
          touched.push_back(label);
        }
        sums[label] += edge.weight;
      }
      int bestLabel = -1;
      float best = 0.0f;
      for (int label : touched) {
        // bestLabel starts at -1, so the tie clause cannot fire before a first label is taken. For
        // example, touched {4, 2} with sums 0.9 each picks label 4 first, then 2 on the tie.
        if (sums[label] > best || (sums[label] == best && label < bestLabel)) {
          best = sums[label];
          bestLabel = label;
        }
      }
      // The table must be all zero when the next node starts summing.
      for (int label : touched) {
        sums[label] = 0.0f;
      }
      if (best == 0.0f) {
        continue;
      }
      if (labels[v] != bestLabel) {
        labels[v] = bestLabel;
        changed = true;
      }
      // Confidence is the winning weight per edge: weights 0.9 and 0.5 for the winning label out
      // of three edges give 1.4 / 3 ≈ 0.47.
      confidences[v] = best / static_cast<float>(graph[v].size());
    }
    // A round without label changes ends the voting even if iterations remain. Confidences updated
    // in that round stay.
    if (!changed) {
      break;
    }
  }
}

// Clusters of graph nodes by label, each ordered by confidence (highest
// first), then every item without an edge alone; largest clusters first.
template <class Key, class Value>
std::vector<std::vector<Key>> _assemble(NumberedItems<Key, Value> const& items, Graph const& graph,
                                        std::vector<int> const& labels,
                                        std::vector<float> const& confidences) {
  int const n = static_cast<int>(graph.size());
  // Labels are item numbers below n, so a flat table maps each label to its cluster index.
  // Clusters are numbered in order of their lowest-numbered member.
  std::vector<int> clusterOfLabel(n, -1);
  std::vector<std::vector<int>> members;
  for (int v = 0; v < n; ++v) {
    if (!_isNode(graph, v)) {
      continue;
    }
    int& cluster = clusterOfLabel[labels[v]];
    if (cluster < 0) {
      cluster = static_cast<int>(members.size());
      members.emplace_back();
    }
    members[cluster].push_back(v);
  }
  std::vector<std::vector<Key>> clusters;
  clusters.reserve(members.size());
  for (std::vector<int>& nodes : members) {
    // Stable, so members with equal confidence keep item-number order.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [&](int a, int b) { return confidences[a] > confidences[b]; });
    std::vector<Key>& cluster = clusters.emplace_back();
    for (int v : nodes) {
      cluster.push_back(items.keys[v]);
    }
  }
  // Edgeless items, user-clustered ones included, each form a cluster of one after the labelled
  // clusters.
  for (int v = 0; v < n; ++v) {
    if (!_isNode(graph, v)) {
      clusters.push_back({items.keys[v]});
    }
  }
  // Stable, so clusters of equal size keep the order built above, with labelled clusters ahead of
  // singletons.
  std::stable_sort(clusters.begin(), clusters.end(),
                   [](auto const& a, auto const& b) { return a.size() > b.size(); });
  return clusters;
}

template <class Key, class Value, class Hash>
std::vector<std::vector<Key>> _clusterWithChineseWhispers(
    std::unordered_map<Key, Value, Hash> const& items,
    std::function<float(Value const&, Value const&)> const& distance, float threshold,
    unsigned iterations) {
  NumberedItems<Key, Value> const numbered = _numberItems(items);
  Graph const graph = _buildGraph(numbered.values, distance, threshold, {});
  std::vector<int> labels;
  std::vector<float> confidences;
  _chineseWhispers(graph, labels, confidences, iterations, {});
  return _assemble(numbered, graph, labels, confidences);
}

template <class Key, class Value, class Hash>
std::vector<std::vector<Key>> _clusterWithChineseWhispersAndUserInput(
    std::unordered_map<Key, Value, Hash> const& items,
    std::function<float(Value const&, Value const&)> const& distance, float threshold,
    unsigned iterations, std::unordered_map<Key, int, Hash> const& userClusters) {
  NumberedItems<Key, Value> const numbered = _numberItems(items);
  int const n = static_cast<int>(numbered.keys.size());
  std::unordered_map<Key, int, Hash> itemOf;
  for (int i = 0; i < n; ++i) {
    itemOf.emplace(numbered.keys[i], i);
  }
  // Only user entries naming an input item take part, so there is always a
  // free number to name each user cluster by.
  std::vector<int> userCluster(n, 0);
  std::vector<bool> userClustered(n, false);
  std::set<int> unusedNumbers;
  // Entries whose key is not an input item are ignored. No free item starts with a user-clustered
  // item's number as its label, so these numbers can name user clusters without clashing.
  for (auto const& [key, cluster] : userClusters) {
    if (auto const found = itemOf.find(key); found != itemOf.end()) {
      userClustered[found->second] = true;
      userCluster[found->second] = cluster;
      unusedNumbers.insert(found->second);
    }
  }
  std::unordered_map<int, int> labelOfCluster;
  for (auto const& [key, cluster] : userClusters) {
    // Each distinct user cluster takes the smallest number left, in the map's iteration order. For
    // example, items 1 and 3 in cluster 7 and item 4 in cluster 9 give the numbers {1, 3, 4}. If
    // cluster 7 is met first it gets label 1 and cluster 9 gets label 3. Which number a cluster
    // gets only matters where label size breaks voting ties.
    if (itemOf.count(key) != 0 && labelOfCluster.count(cluster) == 0) {
      labelOfCluster[cluster] = *unusedNumbers.begin();
      unusedNumbers.erase(unusedNumbers.begin());
    }
  }
  std::vector<int> labels(n);
  // Fixed items keep confidence 1, as they are never visited.
  std::vector<float> confidences(n, 1.0f);
  for (int i = 0; i < n; ++i) {
    labels[i] = userClustered[i] ? labelOfCluster.at(userCluster[i]) : i;
  }
  Graph const graph = _buildGraph(numbered.values, distance, threshold, userClustered);
  // Passing userClustered as the fixed set keeps every user label as set, so only the other items
  // vote.
  _chineseWhispers(graph, labels, confidences, iterations, userClustered);
  return _assemble(numbered, graph, labels, confidences);
}

std::vector<std::pair<unsigned long long, long>> _chronological(
    std::unordered_map<unsigned long long, long> const& times) {
  std::vector<std::pair<unsigned long long, long>> sorted(times.begin(), times.end());
  // Equal times fall back to the id, so the order, and the clusters cut from it, do not depend on
  // map iteration order.
  std::sort(sorted.begin(), sorted.end(), [](auto const& a, auto const& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  return sorted;
}

IdClusters _clusterByTimestamp(std::unordered_map<unsigned long long, long> const& times,
                               float threshold) {
  auto const sorted = _chronological(times);
  IdClusters clusters;
  if (sorted.empty()) {
    return clusters;
  }
  clusters.push_back({sorted[0].first});
  // difftime gives the gap in seconds as a double.
  for (std::size_t k = 1; k < sorted.size(); ++k) {
    double const gap = std::difftime(static_cast<std::time_t>(sorted[k].second),
                                     static_cast<std::time_t>(sorted[k - 1].second));
    // A gap above threshold starts a new cluster; a gap equal to it stays in the current one. For
    // example, times 0, 10 and 100 with threshold 30 give {0, 10} and {100}.
    if (gap > static_cast<double>(threshold)) {
      clusters.emplace_back();
    }
    clusters.back().push_back(sorted[k].first);
  }
  return clusters;
}

IdClusters _findImportantMoments(std::unordered_map<unsigned long long, long> const& times,
                                 float window) {
  auto const sorted = _chronological(times);
  std::size_t const n = sorted.size();
  IdClusters moments;
  if (n == 0) {
    return moments;
  }
  // Seconds since the earliest item; non-decreasing because the items are sorted.
  std::vector<double> offsets(n);
  for (std::size_t k = 0; k < n; ++k) {
    offsets[k] = std::difftime(static_cast<std::time_t>(sorted[k].second),
                               static_cast<std::time_t>(sorted[0].second));
  }
  double const limitWindow = window;
  // 0.683: the share of a normal distribution within one standard deviation.
  double const momentLimit = static_cast<double>(window * 0.683f);
  std::size_t i = 0;
  while (i < n) {
    // j ends one past the last item within window seconds of item i.
    std::size_t j = i + 1;
    while (j < n && offsets[j] - offsets[i] <= limitWindow) {
      ++j;
    }
    std::size_t const length = j - i;
    // Fewer than three items give fewer than two gaps, too few for a spread, so the scan moves on
    // by one.
    if (length < 3) {
      ++i;
      continue;
    }
    // Mean and spread of the length - 1 gaps inside the window.
    double mean = 0.0;
    for (std::size_t k = i; k + 1 < j; ++k) {
      mean += offsets[k + 1] - offsets[k];
    }
    mean /= static_cast<double>(length - 1);
    double variance = 0.0;
    for (std::size_t k = i; k + 1 < j; ++k) {
      double const d = offsets[k + 1] - offsets[k] - mean;
      variance += d * d;
    }
    variance /= static_cast<double>(length - 1);
    double const limit = mean + std::sqrt(variance);
    // The gaps are too long or too irregular for the window, so no moment starts at item i.
    if (limit > momentLimit) {
      ++i;
      continue;
    }
    // A moment may grow past the window for as long as each next gap stays within limit.
    while (j < n && offsets[j] - offsets[j - 1] <= limit) {
      ++j;
    }
    // For example, window 60 with offsets 0, 10, 20, 30 and 200: the window holds four items with
    // gaps of 10, so the limit is 10, under 40.98. The gap of 170 stops growth, giving one moment
    // of four items. The item at 200 is then alone and yields nothing.
    std::vector<unsigned long long>& moment = moments.emplace_back();
    for (std::size_t k = i; k < j; ++k) {
      moment.push_back(sorted[k].first);
    }
    // Moments never overlap: the scan resumes after the last member.
    i = j;
  }
  return moments;
}

template <class Key>
void _sortClusters(std::vector<std::vector<Key>>& clusters) {
  std::stable_sort(clusters.begin(), clusters.end(),
                   [](auto const& a, auto const& b) { return a.size() > b.size(); });
}

}  // namespace

RegionClusters clusterImagesWithChineseWhispers(
    std::unordered_map<RegionKey, std::vector<float>, StringIdPairHash> const& descriptors,
    float threshold, unsigned iterations,
    std::unordered_map<RegionKey, int, StringIdPairHash> const& userClusters) {
  // Pairs farther apart than the threshold stop summing early.
  std::function<float(std::vector<float> const&, std::vector<float> const&)> const distance =
      [threshold](std::vector<float> const& a, std::vector<float> const& b) {
        return computeDistance(a, b, threshold);
      };
  // Without user clusters every item votes freely; otherwise user-clustered items start with fixed
  // shared labels.
  if (userClusters.empty()) {
    return _clusterWithChineseWhispers(descriptors, distance, threshold, iterations);
  }
  return _clusterWithChineseWhispersAndUserInput(descriptors, distance, threshold, iterations,
                                                 userClusters);
}

IdClusters clusterGPSCoordinates(
    std::unordered_map<unsigned long long, std::pair<double, double>> const& positions,
    float threshold, unsigned iterations) {
  // Wraps the function pointer so the shared template gets the std::function type it takes.
  std::function<float(std::pair<double, double> const&, std::pair<double, double> const&)> const
      distance = &computeGPSDistance;
  return _clusterWithChineseWhispers(positions, distance, threshold, iterations);
}

IdClusters clusterByTimestamp(std::unordered_map<unsigned long long, long> const& times,
                              float threshold) {
  return _clusterByTimestamp(times, threshold);
}

IdClusters findImportantMoments(std::unordered_map<unsigned long long, long> const& times,
                                float window) {
  return _findImportantMoments(times, window);
}

void sortClusters(RegionClusters& clusters) { _sortClusters(clusters); }

void sortClusters(IdClusters& clusters) { _sortClusters(clusters); }

}  // namespace qor::algorithms::misc
