#pragma once

// Grouping of image sets: Chinese-whispers graph clustering over region
// descriptors (optionally with clusters the user fixed) and over GPS
// positions, splitting of capture times at gaps, and dense bursts of capture
// times ("important moments").
//
// Pure functions over in-memory maps: no state survives a call, no locks, any
// number of threads may call them at once. They report no errors of their
// own; allocation failures pass through. Results are lists of clusters, each
// a list of input keys.

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/algorithms/StringIdPairHash.hpp"

namespace qor::algorithms::misc {

using RegionKey = std::pair<std::string, unsigned long long>;
using RegionClusters = std::vector<std::vector<RegionKey>>;
using IdClusters = std::vector<std::vector<unsigned long long>>;

/// Chinese-whispers clustering of region descriptors: two regions are joined
/// by an edge when their squared Euclidean distance is below `threshold`
/// (none when the threshold is 0 or less); at most `iterations` rounds of
/// label voting, with a fixed random seed, so equal input gives equal output.
/// Every key lands in exactly one cluster; clusters come largest first.
///
/// With a non-empty `userClusters`, its items are fixed: each keeps the label
/// of its user cluster, two user-clustered items are always joined (distance
/// 0), and only the other items vote. Entries whose key has no descriptor are
/// ignored.
RegionClusters clusterImagesWithChineseWhispers(
    std::unordered_map<RegionKey, std::vector<float>, StringIdPairHash> const& descriptors,
    float threshold, unsigned iterations,
    std::unordered_map<RegionKey, int, StringIdPairHash> const& userClusters);

/// Chinese-whispers clustering of positions (latitude, longitude in radians)
/// joined when their great-circle distance is below `threshold` metres.
IdClusters clusterGPSCoordinates(
    std::unordered_map<unsigned long long, std::pair<double, double>> const& positions,
    float threshold, unsigned iterations);

/// Capture times (seconds) in chronological order, split wherever the gap to
/// the previous photo is greater than `threshold` seconds (a gap equal to it
/// does not split). Clusters in time order, members in time order.
IdClusters clusterByTimestamp(std::unordered_map<unsigned long long, long> const& times,
                              float threshold);

/// Runs of at least three photos whose spacing is tight relative to `window`
/// seconds: a run within one window counts when its mean gap plus the gap's
/// standard deviation is at most 0.683 windows, and is then extended while the
/// next gap stays within that limit. Photos in no moment are not returned.
IdClusters findImportantMoments(std::unordered_map<unsigned long long, long> const& times,
                                float window);

/// Sorts clusters by number of members, largest first (order among equal
/// sizes unspecified).
void sortClusters(RegionClusters& clusters);
void sortClusters(IdClusters& clusters);

}  // namespace qor::algorithms::misc
