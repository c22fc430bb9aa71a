// Times the order-keeping photo lists of the culling helpers (addPhotos,
// removePhotos, getAllPhotosFromCullingClusters) on 10,000 and 40,000 photos,
// beside building one unordered_set of the same ids, and prints each as a
// multiple of that baseline and its growth from 10,000 to 40,000 photos
// (linear work grows about 4 times, quadratic work about 16).

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/FastestRuns.hpp"

#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"

namespace {

namespace helper = qor::lrplugin::request_handling::request_handler::culling_helper;
using qor::lrplugin::model::CullingCluster;
using qor::lrplugin::model::CullingSubcollectionType;

// REPEATS is used both to set up the runs and in the run names that main looks up, so the two stay
// in step.
constexpr int REPEATS = 5;

// The ids are first, first + 7, first + 14 and so on; idsFrom(1, 3) gives {1, 8, 15}. At 40,000
// photos the largest id is 279,994, well inside int32.
std::vector<std::int32_t> idsFrom(std::int32_t first, std::int64_t count) {
  std::vector<std::int32_t> ids;
  for (std::int64_t i = 0; i < count; ++i) ids.push_back(first + static_cast<std::int32_t>(i * 7));
  return ids;
}

// Two groupings of clusters of ten photos, each photo in one cluster of each.
std::vector<CullingCluster> clustersOf(std::vector<std::int32_t> const& photos) {
  // Grouping 0 fills clusters in list order and grouping 1 from the end, so each photo sits in one
  // cluster of each. 10,000 photos make 1,000 clusters per grouping and 2,000 in all.
  std::vector<CullingCluster> clusters;
  for (int grouping = 0; grouping < 2; ++grouping) {
    for (std::size_t start = 0; start < photos.size(); start += 10) {
      std::vector<std::int32_t> members;
      for (std::size_t i = start; i < start + 10 && i < photos.size(); ++i) {
        members.push_back(photos[grouping == 0 ? i : photos.size() - 1 - i]);
      }
      clusters.emplace_back("c", static_cast<CullingSubcollectionType>(2 + grouping), members,
                            CullingCluster::PhotoRegionIds{}, false);
    }
  }
  return clusters;
}

void BM_UnorderedSetBaseline(benchmark::State& state) {
  auto const photos = idsFrom(1, state.range(0));
  for (auto _ : state) {
    std::unordered_set<std::int32_t> set(photos.begin(), photos.end());
    benchmark::DoNotOptimize(set);
  }
}

// Half of the list is there; the added list holds every photo.
void BM_AddPhotos(benchmark::State& state) {
  // half holds the first n / 2 ids, so addPhotos finds half of all ids already present and appends
  // the other half. The copy of half is made inside the timed loop.
  auto const all = idsFrom(1, state.range(0));
  std::vector<std::int32_t> const half(all.begin(), all.begin() + state.range(0) / 2);
  for (auto _ : state) {
    std::vector<std::int32_t> photos = half;
    helper::addPhotos(photos, all);
    benchmark::DoNotOptimize(photos);
  }
}

// Every other photo is removed.
void BM_RemovePhotos(benchmark::State& state) {
  // Every id at an even index is removed, n / 2 removals from a fresh copy of all ids on each
  // iteration.
  auto const all = idsFrom(1, state.range(0));
  std::vector<std::int32_t> removed;
  for (std::size_t i = 0; i < all.size(); i += 2) removed.push_back(all[i]);
  for (auto _ : state) {
    std::vector<std::int32_t> photos = all;
    helper::removePhotos(photos, removed);
    benchmark::DoNotOptimize(photos);
  }
}

void BM_GetAllPhotosFromCullingClusters(benchmark::State& state) {
  auto const clusters = clustersOf(idsFrom(1, state.range(0)));
  for (auto _ : state) {
    auto photos = helper::getAllPhotosFromCullingClusters(clusters, {});
    benchmark::DoNotOptimize(photos);
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  // The run names become "<name>/10000/iterations:20/repeats:5", the form that timeOf builds in
  // main.
  b->Arg(10000)->Arg(40000);
  qor::bench::repeatForMinimum(b, REPEATS, 20);
}

BENCHMARK(BM_UnorderedSetBaseline)->Apply(sizes);
BENCHMARK(BM_AddPhotos)->Apply(sizes);
BENCHMARK(BM_RemovePhotos)->Apply(sizes);
BENCHMARK(BM_GetAllPhotosFromCullingClusters)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
  auto const times = qor::bench::runFastest(argc, argv);
  // Returns 0 for a run that is missing, for instance one left out by a filter, and the check
  // below skips on a zero.
  auto const timeOf = [&](std::string const& name, int photos) {
    auto const found = times.find(name + "/" + std::to_string(photos) +
                                  "/iterations:20/repeats:" + std::to_string(REPEATS));
    return found == times.end() ? 0.0 : found->second;
  };
  std::printf(
      "\nFastest run against one unordered_set of the same ids (aim: ratio at most 4, growth at "
      "most 5; quadratic work grows about 16):\n");
  for (char const* name :
       {"BM_AddPhotos", "BM_RemovePhotos", "BM_GetAllPhotosFromCullingClusters"}) {
    double const small = timeOf(name, 10000);
    double const large = timeOf(name, 40000);
    double const baseSmall = timeOf("BM_UnorderedSetBaseline", 10000);
    double const baseLarge = timeOf("BM_UnorderedSetBaseline", 40000);
    if (small <= 0.0 || baseSmall <= 0.0 || baseLarge <= 0.0) continue;
    // Growth is large over small. For example, 3 ms at 10,000 and 12 ms at 40,000 gives 4.00,
    // which is linear work, and 48 ms would give 16, which is quadratic work.
    std::printf("  %-36s ratio %5.2f at 10,000, %5.2f at 40,000; growth %5.2f\n", name,
                small / baseSmall, large / baseLarge, large / small);
  }
  return 0;
}
