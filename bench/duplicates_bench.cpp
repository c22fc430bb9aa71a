// Times the code-distance grouping of duplicate finding (the pairwise map of
// 50,000 256-bit level codes, C 256 Q 4, limit 25, on every hardware thread,
// then its components, well-connected groups and the merge with capture-time
// groups) next to a bare all-pairs XOR + POPCNT count over the same codes in
// one buffer on as many threads with the same balanced rows. Prints wall and
// CPU times and their ratios; also the single-thread kernel per pair against
// the same bare loop. The grouping's map is checked against the level walk
// on a sample before anything is timed.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "DuplicateClusters.hpp"
#include "qor/algorithms/misc/CodeRows.hpp"
#include "qor/algorithms/misc/HashMatching.hpp"
#include "support/HandTimed.hpp"

namespace {

namespace engine = qor::tessiv::engine;

constexpr std::size_t kPhotos = 50000;
constexpr std::size_t kBytes = 32;
constexpr unsigned kLimit = 25;

// Random codes; every 25th is a copy of the one before with a few nibbles
// moved by one, so that the map holds pairs to follow.
std::vector<std::vector<char>> plantedCodes(std::size_t count) {
  std::mt19937_64 random(42);
  std::vector<std::vector<char>> codes(count, std::vector<char>(kBytes));
  for (std::size_t i = 0; i < count; ++i) {
    if (i % 25 == 24) {
      codes[i] = codes[i - 1];
      for (int k = 0; k < 3; ++k) {
        char& byte = codes[i][random() % kBytes];
        byte = static_cast<char>((byte & 0xF0) | (((byte & 0x0F) + 1) & 0x0F));
      }
    } else {
      for (char& byte : codes[i]) byte = static_cast<char>(random());
    }
  }
  return codes;
}

using qor::bench::Times;

// Pairs of the rows within the limit by a bare 64-bit XOR + POPCNT (the 1-bit
// distance: the cheapest all-pairs work the codes allow).
__attribute__((target("popcnt"))) std::size_t bareRows(std::vector<std::uint64_t> const& words,
                                                       std::vector<std::size_t> const& rows,
                                                       std::size_t n) {
  std::size_t pairs = 0;
  for (std::size_t const i : rows) {
    std::uint64_t const* a = &words[i * 4];
    for (std::size_t j = i + 1; j < n; ++j) {
      std::uint64_t const* b = &words[j * 4];
      unsigned const d = static_cast<unsigned>(
          __builtin_popcountll(a[0] ^ b[0]) + __builtin_popcountll(a[1] ^ b[1]) +
          __builtin_popcountll(a[2] ^ b[2]) + __builtin_popcountll(a[3] ^ b[3]));
      pairs += d <= kLimit;
    }
  }
  return pairs;
}

std::size_t bareAllPairs(std::vector<std::uint64_t> const& words, std::size_t n, unsigned threads) {
  auto const items = engine::balancedWorkItems(n);
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> total{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      std::size_t pairs = 0;
      for (std::size_t k; (k = next.fetch_add(1)) < items.size();)
        pairs += bareRows(words, items[k], n);
      total += pairs;
    });
  }
  for (auto& worker : workers) worker.join();
  return total;
}

std::vector<std::uint64_t> wordsOf(std::vector<std::vector<char>> const& codes) {
  std::vector<std::uint64_t> words(codes.size() * 4);
  for (std::size_t i = 0; i < codes.size(); ++i)
    std::memcpy(&words[i * 4], codes[i].data(), kBytes);
  return words;
}

// The grouping as duplicate finding runs it after reading the codes.
std::size_t grouping(std::vector<std::vector<char>> const& codes, unsigned threads,
                     engine::messages::FindDuplicateImagesRequest::Timestamps const& times,
                     std::deque<unsigned long long> const& restricted) {
  engine::AsyncTask task(engine::AsyncTaskType::FIND_DUPLICATE_IMAGES);
  auto const map = engine::determineCodeAdjacencyMap(codes, 256, 4, kLimit,
                                                     static_cast<int>(threads), task, true, 0.9F);
  engine::PhotoClusters groups;
  for (auto const& component : engine::findConnectedComponents(map, &task, true, 0.1F)) {
    for (auto const& group : engine::ensureConnectedness(component, map, 0.05F, 5)) {
      std::vector<engine::RegisteredImage> cluster;
      for (int index : group) cluster.emplace_back(static_cast<unsigned long long>(index + 1));
      groups.push_back(std::move(cluster));
    }
  }
  return engine::combineClusters(groups, engine::determineTimestampClusters(restricted, times))
      .size();
}

}  // namespace

int main() {
  unsigned const threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::vector<char>> const codes = plantedCodes(kPhotos);
  std::vector<std::uint64_t> const words = wordsOf(codes);

  // The map equals the level walk's on a sample.
  {
    std::vector<std::vector<char>> const sample(codes.begin(), codes.begin() + 2000);
    engine::AsyncTask a(engine::AsyncTaskType::FIND_DUPLICATE_IMAGES);
    engine::AsyncTask b(engine::AsyncTaskType::FIND_DUPLICATE_IMAGES);
    auto const walk = [](std::vector<char> const& x, std::vector<char> const& y,
                         unsigned const& limit) {
      return qor::algorithms::misc::matchHashes(x.data(), y.data(), 256, 4, limit);
    };
    if (engine::determineCodeAdjacencyMap(sample, 256, 4, kLimit, 4, a, false, 1.0F) !=
        engine::determineAdjacencyMap(sample, kLimit, walk, 4, b, false, 1.0F)) {
      std::fprintf(stderr, "duplicates-bench: the code map differs from the level walk\n");
      return 1;
    }
  }

  // Capture times: one per photo, every 40th shared with the next photo.
  engine::messages::FindDuplicateImagesRequest::Timestamps times;
  std::deque<unsigned long long> restricted;
  for (std::size_t i = 0; i < kPhotos; ++i) {
    times.emplace(i + 1, static_cast<long>(i % 40 == 0 ? i + 1 : i));
    restricted.push_back(i + 1);
  }

  std::size_t groups = 0;
  std::size_t pairs = 0;
  Times const task =
      qor::bench::fastestOf([&] { groups = grouping(codes, threads, times, restricted); });
  Times const bare = qor::bench::fastestOf([&] { pairs = bareAllPairs(words, kPhotos, threads); });
  std::printf(
      "duplicates-bench: %zu photos, %u threads, limit %u (%zu groups; bare loop %zu pairs)\n",
      kPhotos, threads, kLimit, groups, pairs);
  char const* const kernelNames[] = {"level walk per pair", "16-byte vectors or 64-bit words",
                                     "32-byte vectors (AVX2) or POPCNT"};
  std::printf(
      "  code scan kernel: %s\n",
      kernelNames[static_cast<int>(qor::algorithms::misc::supportedCodeScanKernels().back())]);
  std::printf("  grouping (map, components, merge): wall %8.1f ms  cpu %8.1f ms\n", task.wall * 1e3,
              task.cpu * 1e3);
  std::printf("  bare XOR+POPCNT all pairs:         wall %8.1f ms  cpu %8.1f ms\n", bare.wall * 1e3,
              bare.cpu * 1e3);
  std::printf("  ratio wall %.2f  cpu %.2f  (aim <= 1.5)\n", task.wall / bare.wall,
              task.cpu / bare.cpu);

  // Per pair on one thread: the kernel alone against the bare loop.
  std::size_t const rowsCount = 10000;
  std::vector<std::vector<char>> const part(codes.begin(), codes.begin() + rowsCount);
  qor::algorithms::misc::CodeRows const rows(part, 256, 4);
  std::size_t hitsCount = 0;
  Times const kernel = qor::bench::fastestOf([&] {
    std::vector<int> hits;
    for (std::size_t i = 0; i < rowsCount; ++i) rows.scanRow(i, kLimit, hits);
    hitsCount = hits.size();
  });
  std::vector<std::size_t> all(rowsCount);
  for (std::size_t i = 0; i < rowsCount; ++i) all[i] = i;
  Times const bareOne = qor::bench::fastestOf([&] { pairs = bareRows(words, all, rowsCount); });
  std::printf(
      "  one thread, %zu codes: level kernel %.1f ms, bare %.1f ms, ratio per pair %.2f (%zu hits, "
      "%zu bare)\n",
      rowsCount, kernel.wall * 1e3, bareOne.wall * 1e3, kernel.wall / bareOne.wall, hitsCount,
      pairs);
  return 0;
}
