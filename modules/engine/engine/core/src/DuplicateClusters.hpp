#pragma once

// The building blocks of duplicate finding: pairwise adjacency maps (on worker
// threads), their connected components, the groups of equal codes and of
// equal capture times, merging group lists, origins, and the photo set a
// request restricts the search to.
//
// Components and merges index their inputs so that they stay near linear in
// the number of pairs: the components list exactly what a depth-first walk
// over candidates in key order lists, and merges list the same groups.

#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qor/algorithms/misc/CodeRows.hpp"
#include "qor/tessiv/engine/ImageResult.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/core/AsyncTask.hpp"
#include "qor/tessiv/engine/database/results/BitcodesResult.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"

namespace qor::tessiv::engine {

using AdjacencyMap = std::unordered_map<int, std::unordered_set<int>>;
using IndexClusters = std::vector<std::vector<int>>;
using PhotoClusters = std::vector<std::vector<RegisteredImage>>;
using ResultClusters = std::vector<std::vector<DuplicateImageResult>>;

// TessivException 602 "RequestHandler: FindDuplicateImagesRequest: Canceled".
[[noreturn]] void throwDuplicatesCanceled();

// Runs work(worker, failed) for every worker in [0, workers), each on a
// thread of its own, and joins every started thread. The first exception a
// worker throws, or starting a thread throws (no further thread starts
// then), is kept and raises `failed`, which the other workers may read to
// stop early; it is rethrown once all threads have ended.
using WorkerBody = std::function<void(std::size_t worker, std::atomic<bool> const& failed)>;
void runOnWorkers(std::size_t workers, WorkerBody const& work);

// The rows of n elements in items of equal work: {i, n-2-i} for i < n/2
// (row i compares with the n-1-i rows after it).
std::vector<std::vector<std::size_t>> balancedWorkItems(std::size_t n);

// Appends to `hits` every j in (i, n) adjacent to row i, in ascending order.
using RowScan = std::function<void(std::size_t i, std::vector<int>& hits)>;

// The symmetric map of the adjacent pairs of `n` elements, every row
// scanned once. numThreads < 1 scans on the calling thread (a cancel request
// ends it with the pairs found so far); otherwise rows go in balanced items
// {i, n-2-i} to at most min(numThreads, items, hardware threads) workers,
// each gathering its own pairs; a cancel request ends them and raises 602.
// A worker's failure stops the others; every started thread is joined, then
// the first failure is raised. With `reportProgress` the task's open span
// times `weight` is added in steps.
AdjacencyMap determineAdjacencyMapOfRows(std::size_t n, RowScan const& scanRow, int numThreads,
                                         AsyncTask& task, bool reportProgress, float weight);

// The same over elements compared by `distance(a, b, limit) <= limit`.
template <class T, class L, class F>
AdjacencyMap determineAdjacencyMap(std::vector<T> const& elements, L const& limit,
                                   F const& distance, int const& numThreads, AsyncTask& task,
                                   bool reportProgress, float weight) {
  RowScan const scan = [&](std::size_t i, std::vector<int>& hits) {
    for (std::size_t j = i + 1; j < elements.size(); ++j) {
      if (distance(elements[i], elements[j], limit) <= limit) hits.push_back(static_cast<int>(j));
    }
  };
  return determineAdjacencyMapOfRows(elements.size(), scan, numThreads, task, reportProgress,
                                     weight);
}

// The map of level codes within `limit` of each other (matchHashes with c and
// q), from codes held in one buffer and compared whole with a vector kernel:
// the same map as determineAdjacencyMap with matchHashes.
AdjacencyMap determineCodeAdjacencyMap(std::vector<std::vector<char>> const& codes, unsigned c,
                                       unsigned q, unsigned limit, int numThreads, AsyncTask& task,
                                       bool reportProgress, float weight);

// The connected components, in the order their first key is met in the map's
// iteration order; each lists its first key, then the nodes in the order of a
// depth-first walk that visits, of a node's neighbours not yet in an earlier
// component, the one last in key order first. With a task: 602 on a cancel
// request before each key; with `reportProgress` weight times the open span
// is added, one step per key.
IndexClusters findConnectedComponents(AdjacencyMap const& adjacency, AsyncTask* task,
                                      bool const& reportProgress, float weight);
ResultClusters determineConnectedComponentResults(std::vector<DuplicateImageResult> const& members,
                                                  AdjacencyMap const& adjacency, AsyncTask& task);
// Up to maxPass + 1 passes: each keeps the remaining nodes with neighbours
// among at least `fraction` of the remaining ones (all when that is at most
// one node) as a group.
IndexClusters ensureConnectedness(std::vector<int> const& component, AdjacencyMap const& adjacency,
                                  float const& fraction, int maxPass);
ResultClusters removeSingularClusters(ResultClusters const& clusters);
// The members of a group that take part in its refinement (in order) and
// their adjacency.
using GroupRefinement = std::function<std::pair<std::vector<DuplicateImageResult>, AdjacencyMap>(
    std::vector<DuplicateImageResult> const& group)>;
// Every group replaced by the connected components `refine` finds in it, in
// order; 602 on a cancel request before each group and after its adjacency;
// the task's open span added group by group by their sizes.
ResultClusters refineEachCluster(ResultClusters const& clusters, AsyncTask& task,
                                 GroupRefinement const& refine);
// Runs of equal codes (rows sorted by code) of at least two photos.
PhotoClusters determineBitcodeClusters(database::operations::BitcodesResult const& rows);
// Photos of the restricted set grouped by equal capture time, groups of one
// included.
PhotoClusters determineTimestampClusters(
    std::deque<unsigned long long> const& restricted,
    messages::FindDuplicateImagesRequest::Timestamps const& timestamps);
bool clustersShareImage(std::vector<RegisteredImage> const& a,
                        std::vector<RegisteredImage> const& b);
// Groups of A and B chained by shared photos become one group (photos by
// custom id only, in any order); then the unmerged groups of A, then of B,
// in their order.
PhotoClusters combineClusters(PhotoClusters const& a, PhotoClusters const& b);
ResultClusters addOrigins(PhotoClusters const& clusters,
                          std::deque<unsigned long long> const& sourceImages,
                          std::deque<unsigned long long> const& destinationImages);
ResultClusters removeClustersWithSingleOrigin(ResultClusters const& clusters);
// The custom ids to search among (empty: all); 100 for contradicting sets.
std::deque<unsigned long long> determineRestrictedImageSet(
    messages::FindDuplicateImagesRequest const& request);

}  // namespace qor::tessiv::engine
