/*
 * Builds groups of duplicate photos from pairwise matches and from exact matches on codes and
 * capture times. A RowScan reports, for one row, the later rows it matches;
 * determineAdjacencyMapOfRows turns these into a symmetric AdjacencyMap, either on the calling
 * thread or on worker threads that pull balanced row items from a shared counter.
 * findConnectedComponents turns a map into index groups, and determineConnectedComponentResults
 * and refineEachCluster turn those into result groups. The remaining functions merge, tag and
 * filter group lists. Progress goes to the AsyncTask as shares of the span that is open when a
 * step begins, and a cancel request raises TASK_CANCELED through throwDuplicatesCanceled.
 */
#include "DuplicateClusters.hpp"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>

#include "qor/independent/Processors.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

namespace {

using error_handling::TessivException;

constexpr std::string_view kCanceled = "RequestHandler: FindDuplicateImagesRequest: Canceled";
// Raised by determineRestrictedImageSet when search images come together with either origin list;
// kBothOrigins is raised when only one of the two origin lists is given.
constexpr std::string_view kSearchAndOrigins =
    "RequestHandler: FindDuplicateImagesRequest: Must specify either searchImages or "
    "sourceImages and destinationImages. Not both at the same time!";
constexpr std::string_view kBothOrigins =
    "RequestHandler: FindDuplicateImagesRequest: Must specify both sourceImages and "
    "destinationImages!";

// Inserts both directions so the map stays symmetric, and every node of a pair becomes a key.
// Because the neighbours are sets, reporting the same pair twice leaves the map unchanged.
void _addPair(AdjacencyMap& map, int i, int j) {
  map[i].insert(j);
  map[j].insert(i);
}

// Scans rows 0 .. n-2 in order on the calling thread; the last row has no later rows to compare
// with. A cancel request returns the pairs found so far rather than throwing. Row i holds n-1-i
// comparisons out of n(n-1)/2 in total, so it adds that share of the span. For n = 4 and a span of
// 12, the rows add 6, 4 and 2.
AdjacencyMap _scanOnThisThread(std::size_t n, RowScan const& scanRow, AsyncTask& task,
                               bool reportProgress, float weight) {
  // Read once before any progress is added, so that every row's share is measured against the same
  // span.
  auto const [progress, maximum] = task.progress();
  float const span = (maximum - progress) * weight;
  AdjacencyMap map;
  // With zero or one element there are no pairs, and `pairs` would be zero in the division below.
  if (n <= 1) return map;
  float const count = static_cast<float>(n);
  float const pairs = count * count * 0.5F - count * 0.5F;
  std::vector<int> hits;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (task.canceling()) return map;
    hits.clear();
    scanRow(i, hits);
    for (int j : hits) _addPair(map, static_cast<int>(i), j);
    if (reportProgress) task.addProgress(span * static_cast<float>(n - 1 - i) / pairs);
  }
  return map;
}

}  // namespace

// Pairs row i, which has n-1-i rows after it, with row n-2-i, which has i+1 rows after it, so each
// item holds n comparisons. For n = 5 this gives {0,3} and {1,2}. For n = 4 it gives {0,2} and the
// lone middle row {1}; row 3 is left out because it has nothing after it. The n < 2 guard is
// needed because n-2-i would wrap around below zero.
std::vector<std::vector<std::size_t>> balancedWorkItems(std::size_t n) {
  std::vector<std::vector<std::size_t>> items;
  if (n < 2) return items;
  for (std::size_t i = 0; i < n / 2; ++i) {
    std::size_t const partner = n - 2 - i;
    items.push_back(partner == i ? std::vector<std::size_t>{i}
                                 : std::vector<std::size_t>{i, partner});
  }
  return items;
}

// Keeps only the first exception, under the mutex, and raises `failed` so that the other workers
// can stop polling for work.
void runOnWorkers(std::size_t workers, WorkerBody const& work) {
  std::atomic<bool> failed{false};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto const keepFailure = [&] {
    std::lock_guard<std::mutex> const lock(failureMutex);
    if (!failure) failure = std::current_exception();
    failed.store(true);
  };
  auto const run = [&](std::size_t worker) {
    try {
      work(worker, failed);
    } catch (...) {
      keepFailure();
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(workers);
  // A thread that fails to start ends the loop, because the catch is outside it, and its exception
  // is kept like a worker's.
  try {
    for (std::size_t worker = 0; worker < workers; ++worker) threads.emplace_back(run, worker);
  } catch (...) {
    keepFailure();
  }
  // Every started thread must be joined before returning or rethrowing, since destroying a
  // joinable std::thread terminates the program.
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

void throwDuplicatesCanceled() {
  throw TessivException(error_handling::TASK_CANCELED, std::string(kCanceled));
}

AdjacencyMap determineAdjacencyMapOfRows(std::size_t n, RowScan const& scanRow, int numThreads,
                                         AsyncTask& task, bool reportProgress, float weight) {
  // This path ends on a cancel request without throwing and returns the partial map.
  if (numThreads < 1) return _scanOnThisThread(n, scanRow, task, reportProgress, weight);
  auto const [progress, maximum] = task.progress();
  std::vector<std::vector<std::size_t>> const items = balancedWorkItems(n);
  AdjacencyMap map;
  // Fewer than two rows means there are no items, but a pending cancel request still raises 602
  // here, as it does on the threaded path.
  if (items.empty()) {
    if (task.canceling()) throwDuplicatesCanceled();
    return map;
  }
  // Progress per item. For example, an open span of 100 with weight 0.5 and 5 items gives 10 per
  // item.
  float const step = (maximum - progress) * weight / static_cast<float>(items.size());
  std::size_t const hardware = std::max<std::size_t>(independent::usableProcessors(), 1);
  // At least one worker, since numThreads >= 1 here, items is not empty and hardware is at least
  // 1.
  std::size_t const workers =
      std::min({static_cast<std::size_t>(numThreads), items.size(), hardware});

  // Items are handed out on demand: each fetch_add gives a worker the next unclaimed index, so
  // faster workers take more items.
  std::atomic<std::size_t> next{0};
  // Each worker appends only to its own vector, so no lock is needed; the vectors are merged after
  // all threads have joined.
  std::vector<std::vector<std::pair<int, int>>> found(workers);
  runOnWorkers(workers, [&](std::size_t worker, std::atomic<bool> const& failed) {
    std::vector<int> hits;
    float pending = 0.0F;
    unsigned done = 0;
    for (;;) {
      if (failed.load() || task.canceling()) break;
      std::size_t const index = next.fetch_add(1);
      if (index >= items.size()) break;
      for (std::size_t const row : items[index]) {
        hits.clear();
        scanRow(row, hits);
        for (int j : hits) found[worker].emplace_back(static_cast<int>(row), j);
      }
      if (reportProgress) {
        pending += step;
        // Progress goes to the task once per 10 items to keep calls on the shared task rare; what
        // is left over is added when the worker stops.
        if (++done % 10 == 0) {
          task.addProgress(pending);
          pending = 0.0F;
        }
      }
    }
    if (reportProgress) task.addProgress(pending);
  });
  // A cancel request that stopped the workers throws here, after the join, and the pairs found so
  // far are dropped.
  if (task.canceling()) throwDuplicatesCanceled();
  for (auto const& pairs : found) {
    for (auto const& [i, j] : pairs) _addPair(map, i, j);
  }
  return map;
}

// Each row is scanned by CodeRows with the same `limit`; `rows` is captured by reference and lives
// until the scan returns.
AdjacencyMap determineCodeAdjacencyMap(std::vector<std::vector<char>> const& codes, unsigned c,
                                       unsigned q, unsigned limit, int numThreads, AsyncTask& task,
                                       bool reportProgress, float weight) {
  algorithms::misc::CodeRows const rows(codes, c, q);
  RowScan const scan = [&](std::size_t i, std::vector<int>& hits) { rows.scanRow(i, limit, hits); };
  return determineAdjacencyMapOfRows(codes.size(), scan, numThreads, task, reportProgress, weight);
}

IndexClusters findConnectedComponents(AdjacencyMap const& adjacency, AsyncTask* task,
                                      bool const& reportProgress, float weight) {
  IndexClusters components;
  // An empty map has no components and adds no progress.
  if (adjacency.empty()) return components;
  float step = 0.0F;
  if (task != nullptr) {
    auto const [progress, maximum] = task->progress();
    step = weight * (maximum - progress) / static_cast<float>(adjacency.size());
  }
  // Every key's place in the map's order, and its neighbours as places
  // (nodes that are no key are no candidates). Indices are dense, so places
  // are looked up in a vector when the keys allow.
  std::size_t const count = adjacency.size();
  std::vector<int> keys;
  keys.reserve(count);
  // Both bounds start at 0, so `smallest` stays below zero only when some key is negative, and
  // that case takes the sparse index.
  int smallest = 0;
  int largest = 0;
  for (auto const& [key, neighbours] : adjacency) {
    smallest = std::min(smallest, key);
    largest = std::max(largest, key);
    keys.push_back(key);
  }
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Example: with 10 keys, a largest key below 1064 gives a vector of largest + 1 slots. Otherwise
  // keys are looked up through the hash map.
  bool const dense = smallest >= 0 && static_cast<std::size_t>(largest) < 4 * count + 1024;
  std::vector<std::size_t> denseIndex;
  std::unordered_map<int, std::size_t> sparseIndex;
  if (dense) {
    denseIndex.assign(static_cast<std::size_t>(largest) + 1, kNone);
  } else {
    sparseIndex.reserve(count);
  }
  for (std::size_t k = 0; k < count; ++k) {
    if (dense) {
      denseIndex[static_cast<std::size_t>(keys[k])] = k;
    } else {
      sparseIndex.emplace(keys[k], k);
    }
  }
  auto const placeOf = [&](int node) {
    if (dense) {
      // Nodes outside [0, largest] have no slot and yield kNone.
      return node >= 0 && node <= largest ? denseIndex[static_cast<std::size_t>(node)] : kNone;
    }
    auto const found = sparseIndex.find(node);
    return found == sparseIndex.end() ? kNone : found->second;
  };
  // The neighbours' places of every key, ascending, back to back.
  std::vector<std::size_t> offsets(count + 1, 0);
  std::vector<std::size_t> places;
  {
    std::size_t k = 0;
    for (auto const& [key, neighbours] : adjacency) {
      for (int const neighbour : neighbours) {
        std::size_t const at = placeOf(neighbour);
        // Self-loops are dropped, since a node never needs to reach itself.
        if (at != kNone && at != k) places.push_back(at);
      }
      // Only this key's slice, which begins at offsets[k], is sorted; earlier slices are already
      // final.
      std::sort(places.begin() + static_cast<std::ptrdiff_t>(offsets[k]), places.end());
      offsets[++k] = places.size();
    }
  }
  // assigned: in an earlier component; visited: in the current one.
  std::vector<char> assigned(count, 0);
  std::vector<char> visited(count, 0);
  std::vector<std::size_t> stack;
  for (std::size_t k = 0; k < count; ++k) {
    if (task != nullptr && task->canceling()) throwDuplicatesCanceled();
    if (!assigned[k]) {
      std::vector<int> component;
      stack.assign(1, k);
      while (!stack.empty()) {
        std::size_t const node = stack.back();
        stack.pop_back();
        // A node can be pushed more than once before it is popped; only its first pop adds it to
        // the component.
        if (visited[node]) continue;
        visited[node] = 1;
        component.push_back(keys[node]);
        // Pushed in ascending key place: the last in key order is taken
        // first.
        for (std::size_t p = offsets[node]; p < offsets[node + 1]; ++p) {
          std::size_t const at = places[p];
          if (!assigned[at] && !visited[at]) stack.push_back(at);
        }
      }
      // Members are marked as assigned only after the walk, so they are skipped as starting keys
      // later.
      for (int const member : component) assigned[placeOf(member)] = 1;
      components.push_back(std::move(component));
    }
    // One step is added per key, including keys already placed in an earlier component, so the
    // whole step total is added by the end.
    if (task != nullptr && reportProgress) task->addProgress(step);
  }
  return components;
}

// Component indices are positions in `members` and must be valid ones. Members that are no key of
// `adjacency` appear in no cluster. The walk checks for cancel requests but reports no progress.
ResultClusters determineConnectedComponentResults(std::vector<DuplicateImageResult> const& members,
                                                  AdjacencyMap const& adjacency, AsyncTask& task) {
  ResultClusters clusters;
  for (auto const& component :
       findConnectedComponents(adjacency, &task, /*reportProgress=*/false, 1.0F)) {
    std::vector<DuplicateImageResult> cluster;
    cluster.reserve(component.size());
    for (int const index : component) cluster.push_back(members[static_cast<std::size_t>(index)]);
    clusters.push_back(std::move(cluster));
  }
  return clusters;
}

IndexClusters ensureConnectedness(std::vector<int> const& component, AdjacencyMap const& adjacency,
                                  float const& fraction, int maxPass) {
  std::vector<int> remaining = component;
  // A negative maxPass is treated as 0, which means a single pass.
  int const limit = std::max(maxPass, 0);
  IndexClusters groups;
  for (int pass = 0;; ++pass) {
    // Example: with 5 nodes remaining and fraction 0.5, a node needs at least 2.5 neighbours among
    // them, so a node with 3 joins and a node with 2 waits for the next pass.
    float const needed = fraction * static_cast<float>(remaining.size());
    // Built from the nodes remaining at the start of the pass, so neighbours that leave during
    // this same pass still count.
    std::unordered_set<int> const present(remaining.begin(), remaining.end());
    std::vector<int> group;
    std::vector<int> left;
    for (int const node : remaining) {
      bool joins = needed <= 1.0F;
      if (!joins) {
        std::size_t count = 0;
        auto const found = adjacency.find(node);
        if (found != adjacency.end()) {
          for (int const neighbour : found->second) count += present.count(neighbour);
        }
        joins = static_cast<float>(count) >= needed;
      }
      (joins ? group : left).push_back(node);
    }
    remaining = std::move(left);
    if (!group.empty()) groups.push_back(std::move(group));
    // Nodes still remaining after the last pass belong to no group.
    if (pass == limit || remaining.empty()) break;
  }
  return groups;
}

ResultClusters refineEachCluster(ResultClusters const& clusters, AsyncTask& task,
                                 GroupRefinement const& refine) {
  // The open span is divided among the clusters by size: clusters of 2 and 6 members with a span
  // of 80 add 20, then 60.
  auto const [progress, maximum] = task.progress();
  float const span = maximum - progress;
  float members = 0.0F;
  for (auto const& cluster : clusters) members += static_cast<float>(cluster.size());
  ResultClusters result;
  for (auto const& cluster : clusters) {
    if (task.canceling()) throwDuplicatesCanceled();
    // `refine` may return fewer members than the cluster holds, and its adjacency indexes
    // positions in `found`.
    auto const [found, adjacency] = refine(cluster);
    if (task.canceling()) throwDuplicatesCanceled();
    for (auto& group : determineConnectedComponentResults(found, adjacency, task)) {
      result.push_back(std::move(group));
    }
    task.addProgress(span * static_cast<float>(cluster.size()) / members);
  }
  return result;
}

ResultClusters removeSingularClusters(ResultClusters const& clusters) {
  ResultClusters kept;
  for (auto const& cluster : clusters) {
    if (cluster.size() >= 2) kept.push_back(cluster);
  }
  return kept;
}

// Relies on rows being sorted by code, so that equal codes are consecutive. The loop runs one step
// past the end so that the last run is closed. Example: codes A A B C C C give the runs [0,2) and
// [3,6); B is dropped. With no rows the loop does not run.
PhotoClusters determineBitcodeClusters(database::operations::BitcodesResult const& rows) {
  PhotoClusters clusters;
  auto const& elements = rows.elements();
  // Runs are found by their bounds; only those of two photos or more are
  // copied, so that the many codes without an equal cost no copy.
  std::size_t start = 0;
  for (std::size_t i = 1; i <= elements.size(); ++i) {
    if (i < elements.size() && elements[i].second == elements[start].second) continue;
    if (i - start >= 2) {
      std::vector<RegisteredImage> run;
      run.reserve(i - start);
      for (std::size_t k = start; k < i; ++k) run.push_back(elements[k].first);
      clusters.push_back(std::move(run));
    }
    start = i;
  }
  return clusters;
}

// Groups follow the order in which their capture time is first met in `timestamps`. Ids outside
// `restricted` are skipped, so an empty restricted set yields no groups.
PhotoClusters determineTimestampClusters(
    std::deque<unsigned long long> const& restricted,
    messages::FindDuplicateImagesRequest::Timestamps const& timestamps) {
  std::unordered_set<unsigned long long> const wanted(restricted.begin(), restricted.end());
  std::unordered_map<long, std::vector<unsigned long long>> groups;
  std::vector<long> order;
  for (auto const& [id, time] : timestamps) {
    if (wanted.count(id) == 0) continue;
    auto [group, created] = groups.try_emplace(time);
    if (created) order.push_back(time);
    group->second.push_back(id);
  }
  PhotoClusters clusters;
  clusters.reserve(order.size());
  for (long const time : order) {
    std::vector<RegisteredImage> cluster;
    for (unsigned long long const id : groups[time]) cluster.emplace_back(id);
    clusters.push_back(std::move(cluster));
  }
  return clusters;
}

// Compares photos by custom id only.
bool clustersShareImage(std::vector<RegisteredImage> const& a,
                        std::vector<RegisteredImage> const& b) {
  std::unordered_set<unsigned long long> ids;
  for (RegisteredImage const& image : a) ids.insert(image.customId());
  return std::any_of(b.begin(), b.end(),
                     [&](RegisteredImage const& image) { return ids.count(image.customId()); });
}

PhotoClusters combineClusters(PhotoClusters const& a, PhotoClusters const& b) {
  // Union-find over the groups of A (0 .. n-1) and B (n ..): a B group joins
  // every A group that holds one of its photos, found among the (id, group)
  // pairs of A sorted by id.
  std::size_t const n = a.size();
  std::vector<std::size_t> parent(n + b.size());
  std::iota(parent.begin(), parent.end(), 0);
  // Path halving: each step points x at its grandparent, which shortens later finds.
  auto const find = [&](std::size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  // Marks only groups that share a photo with a group of the other list. Two A groups linked only
  // to each other stay apart.
  std::vector<char> merged(parent.size(), 0);
  std::vector<std::pair<unsigned long long, std::size_t>> groupsOf;
  for (std::size_t i = 0; i < n; ++i) {
    for (RegisteredImage const& image : a[i]) groupsOf.emplace_back(image.customId(), i);
  }
  std::sort(groupsOf.begin(), groupsOf.end());
  for (std::size_t j = 0; j < b.size(); ++j) {
    for (RegisteredImage const& image : b[j]) {
      // Pairing the id with 0 finds the first (id, group) entry for that id, because pairs sort by
      // id and then by group.
      auto it = std::lower_bound(groupsOf.begin(), groupsOf.end(),
                                 std::make_pair(image.customId(), std::size_t{0}));
      for (; it != groupsOf.end() && it->first == image.customId(); ++it) {
        merged[it->second] = merged[n + j] = 1;
        parent[find(it->second)] = find(n + j);
      }
    }
  }
  // (rank of the merged group, id), ranks in the order groups are first met.
  std::vector<std::size_t> rank(parent.size(), static_cast<std::size_t>(-1));
  std::size_t ranks = 0;
  std::vector<std::pair<std::size_t, unsigned long long>> members;
  for (std::size_t g = 0; g < parent.size(); ++g) {
    if (!merged[g]) continue;
    std::size_t& r = rank[find(g)];
    if (r == static_cast<std::size_t>(-1)) r = ranks++;
    for (RegisteredImage const& image : g < n ? a[g] : b[g - n])
      members.emplace_back(r, image.customId());
  }
  // Sorting groups photos by rank and then by id. unique removes a photo that several of the
  // merged groups hold.
  std::sort(members.begin(), members.end());
  members.erase(std::unique(members.begin(), members.end()), members.end());
  // Example: A = {{1,2},{3}} and B = {{2,4}} give {1,2,4} first, then the unmerged {3}.
  PhotoClusters result(ranks);
  for (auto const& [r, id] : members) result[r].emplace_back(id);
  for (std::size_t i = 0; i < n; ++i) {
    if (!merged[i]) result.push_back(a[i]);
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (!merged[n + j]) result.push_back(b[j]);
  }
  return result;
}

// Each photo gets 1.0 and two flags telling whether its custom id is among the sources and among
// the destinations. A photo can carry both flags.
ResultClusters addOrigins(PhotoClusters const& clusters,
                          std::deque<unsigned long long> const& sourceImages,
                          std::deque<unsigned long long> const& destinationImages) {
  std::unordered_set<unsigned long long> const sources(sourceImages.begin(), sourceImages.end());
  std::unordered_set<unsigned long long> const destinations(destinationImages.begin(),
                                                            destinationImages.end());
  ResultClusters result;
  result.reserve(clusters.size());
  for (auto const& cluster : clusters) {
    std::vector<DuplicateImageResult> members;
    members.reserve(cluster.size());
    for (RegisteredImage const& image : cluster) {
      members.emplace_back(image, 1.0, sources.count(image.customId()) != 0,
                           destinations.count(image.customId()) != 0);
    }
    result.push_back(std::move(members));
  }
  return result;
}

// Keeps a cluster when some member comes from a source and some member comes from a destination,
// possibly the same member.
ResultClusters removeClustersWithSingleOrigin(ResultClusters const& clusters) {
  ResultClusters kept;
  for (auto const& cluster : clusters) {
    bool const source = std::any_of(cluster.begin(), cluster.end(),
                                    [](auto const& member) { return member.fromSource(); });
    bool const destination = std::any_of(cluster.begin(), cluster.end(), [](auto const& member) {
      return member.fromDestination();
    });
    if (source && destination) kept.push_back(cluster);
  }
  return kept;
}

std::deque<unsigned long long> determineRestrictedImageSet(
    messages::FindDuplicateImagesRequest const& request) {
  bool const search = request.hasSearchImages();
  bool const source = request.hasSourceImages();
  bool const destination = request.hasDestinationImages();
  // Search images exclude both origin lists. Origins must come in pairs, and with no list at all
  // the set is empty.
  if (search && (source || destination)) {
    throw TessivException(error_handling::INVALID_ARGUMENT, std::string(kSearchAndOrigins));
  }
  if (search) return request.searchImages();
  if (source != destination)
    throw TessivException(error_handling::INVALID_ARGUMENT, std::string(kBothOrigins));
  if (!source) return {};
  std::unordered_set<unsigned long long> ids(request.sourceImages().begin(),
                                             request.sourceImages().end());
  ids.insert(request.destinationImages().begin(), request.destinationImages().end());
  // The set removes ids present in both lists; the order in the deque follows the set's iteration
  // and is unspecified.
  return std::deque<unsigned long long>(ids.begin(), ids.end());
}

}  // namespace qor::tessiv::engine
