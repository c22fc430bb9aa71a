// Times the code-distance grouping of duplicate finding (the pairwise map of
// 50,000 256-bit level codes, C 256 Q 4, limit 25, on every hardware thread,
// then its components, well-connected groups and the merge with capture-time
// groups) next to a bare all-pairs XOR + POPCNT count over the same codes in
// one buffer on as many threads with the same balanced rows. Prints wall and
// CPU times and their ratios; also the single-thread kernel per pair against
// the same bare loop. The grouping's map is checked against the level walk
// on a sample before anything is timed.
//
// Then the fast duplicate search through the engine's request handler (codes
// read from the database sorted, runs of equal codes, each run refined by
// its descriptors) on 32,000 and 64,000 photos stored straight into a fresh
// database with the settings of bench/analysis_throughput.xml (C 128 Q 4);
// every 25th photo is a near copy of the one before. Rounds alternate
// between the two sizes; prints the minimum and the median of each and the
// growth from 32k to 64k, which a linear search keeps at 2.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BuildPaths.hpp"
#include "DuplicateClusters.hpp"
#include "qor/algorithms/misc/CodeRows.hpp"
#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/engine/messages/replies/DuplicateImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "support/BenchEngine.hpp"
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

// ---- the fast search through the engine ----------------------------------------

namespace fs = std::filesystem;

constexpr char kFeature[] = "ColorHistogramExtractor";
constexpr std::size_t kSearchCodeBytes = 16;  // C 128
constexpr std::size_t kDescriptorFloats = 64;
constexpr int kSearchRounds = 7;

[[noreturn]] void fail(std::string const& what) {
  std::fprintf(stderr, "duplicates-bench: %s\n", what.c_str());
  std::exit(1);
}

// Stores `n` photos with a code and a descriptor each, photo i (from 0) as
// image id i + 1 and custom id i + 1, in one transaction of a connection of
// its own. Every 25th photo copies the code of the one before and moves its
// descriptor a little.
void storePhotos(std::string const& database, std::size_t n) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) fail("cannot open the database");
  auto const exec = [db](std::string const& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      fail(sql + ": " + sqlite3_errmsg(db));
  };
  std::string const descriptors = std::string(kFeature) + "_descriptors";
  exec(qor::tessiv::utility::getQueryCreateDescriptorTable(descriptors, ""));
  std::string codes;
  {
    sqlite3_stmt* find = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE "
                       "'%\\_bitcodes' ESCAPE '\\' AND name != 'database_update_bitcodes'",
                       -1, &find, nullptr);
    if (sqlite3_step(find) == SQLITE_ROW)
      codes = reinterpret_cast<char const*>(sqlite3_column_text(find, 0));
    sqlite3_finalize(find);
  }
  if (codes.empty()) fail("the engine made no code table");
  exec("BEGIN");
  sqlite3_stmt* image = nullptr;
  sqlite3_stmt* descriptor = nullptr;
  sqlite3_stmt* code = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO images (id, file_uri, custom_id, analysis_status) "
                     "VALUES (?1, ?2, ?1, 1)",
                     -1, &image, nullptr);
  sqlite3_prepare_v2(db, ("INSERT INTO " + descriptors + " VALUES (?1, 1, ?2)").c_str(), -1,
                     &descriptor, nullptr);
  sqlite3_prepare_v2(db, ("INSERT INTO " + codes + " VALUES (?1, 1, ?2)").c_str(), -1, &code,
                     nullptr);
  std::mt19937_64 random(7);
  std::uniform_real_distribution<float> value(0.0F, 1.0F);
  std::vector<char> bytes(kSearchCodeBytes);
  std::vector<float> floats(kDescriptorFloats);
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 25 == 24) {
      floats[i % kDescriptorFloats] += 0.01F;
    } else {
      for (char& byte : bytes) byte = static_cast<char>(random());
      for (float& f : floats) f = value(random);
    }
    std::string const uri = "file:///photos/library/" + std::to_string(i) + ".jpg";
    auto const id = static_cast<sqlite3_int64>(i + 1);
    sqlite3_bind_int64(image, 1, id);
    sqlite3_bind_text(image, 2, uri.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(descriptor, 1, id);
    sqlite3_bind_blob(descriptor, 2, floats.data(), static_cast<int>(floats.size() * sizeof(float)),
                      SQLITE_STATIC);
    sqlite3_bind_int64(code, 1, id);
    sqlite3_bind_blob(code, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    if (sqlite3_step(image) != SQLITE_DONE || sqlite3_step(descriptor) != SQLITE_DONE ||
        sqlite3_step(code) != SQLITE_DONE) {
      fail(std::string("storing failed: ") + sqlite3_errmsg(db));
    }
    sqlite3_reset(image);
    sqlite3_reset(descriptor);
    sqlite3_reset(code);
  }
  sqlite3_finalize(image);
  sqlite3_finalize(descriptor);
  sqlite3_finalize(code);
  exec("COMMIT");
  exec("PRAGMA wal_checkpoint(TRUNCATE)");
  sqlite3_close(db);
}

using Handler = engine::RequestHandler<engine::EngineTransaction>;

// A database of `n` photos made by the engine (its tables) and filled by
// storePhotos, kept in `folder` as `name` while other sizes are searched.
void prepareDatabase(fs::path const& folder, std::size_t n, std::string const& name) {
  qor::bench::freshEngineDatabase(folder);
  Handler{};
  storePhotos((folder / "backend.db").string(), n);
  qor::testing::resetEnginePool();
  fs::rename(folder / "backend.db", folder / name);
}

// One fast search on the database kept as `name`, which lies in place as
// "backend.db" meanwhile; returns its seconds and the number of groups.
std::pair<double, std::size_t> searchOnce(fs::path const& folder, std::string const& name) {
  fs::rename(folder / name, folder / "backend.db");
  qor::testing::enginePool().reinitialize();
  auto handler = std::make_unique<Handler>();
  engine::messages::FindDuplicateImagesRequest request(false);
  request.setFindDuplicatesMethod(engine::FindDuplicatesMethod::FAST);
  request.setBitcodeFeatureType(kFeature);
  request.setDescriptorFeatureType(kFeature);
  request.setNumberOfBitsToUse(kSearchCodeBytes * 8);
  request.setDescriptorDistanceLimit(0.01F);
  auto const start = std::chrono::steady_clock::now();
  auto const reply = handler->dispatch(request);
  double const seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto const* found = dynamic_cast<engine::messages::DuplicateImagesReply const*>(reply.get());
  if (found == nullptr) {
    auto const* status = dynamic_cast<engine::messages::StatusReply const*>(reply.get());
    fail("the fast search answered " + (status != nullptr ? status->description() : "?"));
  }
  std::size_t const groups = found->duplicateClusters().size();
  handler.reset();
  qor::testing::resetEnginePool();
  fs::rename(folder / "backend.db", folder / name);
  return {seconds, groups};
}

struct SearchTimes {
  std::vector<double> seconds;
  std::size_t groups = 0;
  double min() const { return *std::min_element(seconds.begin(), seconds.end()); }
  double median() const {
    std::vector<double> sorted = seconds;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

void benchFastSearch() {
  fs::path const folder =
      fs::temp_directory_path() / ("duplicates-bench-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // The settings name the database "backend.db": it lives here.
  fs::current_path(folder);
  qor::bench::configureEngine(folder, QOR_BENCH_SETTINGS);
  prepareDatabase(folder, 32000, "small.db");
  prepareDatabase(folder, 64000, "large.db");
  // Rounds alternate between the sizes, so that a busy neighbour weighs on
  // both alike.
  SearchTimes small;
  SearchTimes large;
  for (int round = 0; round < kSearchRounds; ++round) {
    for (auto const& [times, name] : {std::pair<SearchTimes*, char const*>{&small, "small.db"},
                                      std::pair<SearchTimes*, char const*>{&large, "large.db"}}) {
      auto const [seconds, groups] = searchOnce(folder, name);
      times->seconds.push_back(seconds);
      times->groups = groups;
    }
  }
  fs::current_path(folder.parent_path());
  fs::remove_all(folder);
  std::printf("fast duplicate search through the engine (C 128 Q 4, %d rounds):\n", kSearchRounds);
  std::printf("  32k photos: min %8.1f ms  median %8.1f ms  (%zu groups)\n", small.min() * 1e3,
              small.median() * 1e3, small.groups);
  std::printf("  64k photos: min %8.1f ms  median %8.1f ms  (%zu groups)\n", large.min() * 1e3,
              large.median() * 1e3, large.groups);
  std::printf("  growth 32k -> 64k: min %.2f  median %.2f  (linear 2.00)\n",
              large.min() / small.min(), large.median() / small.median());
}

}  // namespace

int main() {
  unsigned const threads = std::max(1u, qor::independent::usableProcessors());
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

  benchFastSearch();
  return 0;
}
