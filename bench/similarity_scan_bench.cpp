// Times the similar-photo search by a given descriptor through the engine
// API (getSimilarImages: the retrieval session, the composed ranking
// statement over the descriptors the connection holds in memory, the 50 best
// and their files) on 16k, 32k, 64k and 100k stored descriptors of 768
// floats, one thread; and the same search right after another connection
// committed, when the engine reads every stored descriptor into memory again
// (into the memory it held), and with nothing held (a first search).
// Next to it in the same run, over the same vectors in memory: a plain loop
// of the in-order cosine distance, the same loop with the vector kernel the
// engine runs, each followed by a partial sort of the 50 best, and FAISS's
// exact inner-product index (IndexFlatIP over the normalised vectors, one
// thread) when the build found Debian's libfaiss-dev. Beside them, the floor
// of any scan through SQL: SQLite walking the same stored rows and reading
// every blob, without a distance. Every contender's 50 best are checked
// against the plain loop's before anything is timed. Rounds interleave the
// contenders; the minimum and the median of the rounds are printed, and the
// engine's time as a multiple of each anchor's; growth is the time at n over
// the time at 16k, against n / 16k for a linear scan.
//
// The descriptors are random and stored for the colour-histogram extractor,
// which the engine loads without a network; the ranking statement reads the
// blobs whatever their length.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#if defined(QOR_HAVE_FAISS)
#include <faiss/IndexFlat.h>
#include <omp.h>
#endif

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "qor/algorithms/Plugin.hpp"
#include "qor/tessiv/api/TessivApi.hpp"
#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseTexts.hpp"
#include "qor/tessiv/engine/database/sqlite/DescriptorDistances.hpp"
#include "qor/tessiv/engine/database/sqlite/DescriptorRanking.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "support/HandTimed.hpp"

namespace {

namespace api = qor::tessiv::api;
namespace sqlite = qor::tessiv::engine::database::sqlite;
namespace fs = std::filesystem;

constexpr std::size_t kDimension = 768;
constexpr std::size_t kLimit = 50;
constexpr std::size_t kSizes[] = {16000, 32000, 64000, 100000};
constexpr int kRounds = 7;
constexpr char kFeature[] = "ColorHistogramExtractor";
constexpr char kSegmenter[] = "WholeImageSegmenter";
constexpr char kBareScan[] = "SQLite walk";
constexpr char kAfterCommit[] = "engine after a commit";
constexpr char kFirstSearch[] = "engine, first search";

// `plugins` ends with "/".
api::ApiInitializer settingsFor(std::string const& database, std::string const& plugins) {
  api::ApiInitializer::Names const features = {kFeature};
  api::ApiInitializer::NameMap const measures = {{kFeature, "cosineDistance"}};
  api::ApiInitializer::PluginParameters const parameters = {
      {kFeature,
       {{"PCA_FILE", plugins + "data/" + kFeature + "/HSV_pca.yaml"},
        {"WHOLE_IMAGE_SEGMENTER", kSegmenter},
        {"NINE_CELL_SEGMENTER", "NineCellSegmenter"}}}};
  return api::ApiInitializer(
      /*sessionLifetime=*/180, "localhost", /*databaseTcpPort=*/5432, database, "tessivuser", "",
      /*databaseEnabled=*/true, /*automaticUpdates=*/true, /*lazyResources=*/false,
      /*nThreadsInitialization=*/1, /*minimumImageDimension=*/224,
      /*minimumPreviewDimensionRaw=*/1280, /*minimumPreviewDimensionDng=*/4294967295U,
      /*createThumbnails=*/false, {kSegmenter, "NineCellSegmenter"}, features, {},
      {"cosineDistance"}, measures, {}, {}, "", {}, /*reSortLimit=*/5000, /*reSortMoveLimit=*/100,
      {}, {}, {}, {}, {}, {}, {}, parameters, api::InferenceEngine::CORE_ML, {}, {}, {}, plugins,
      /*sharedLibrariesPath=*/"", "");
}

std::string fileUriOf(std::size_t index) {
  return "file:///photos/" + std::to_string(index) + ".jpg";
}

// Stores photos [from, to) with their descriptors (rows of `vectors`) for the
// whole-image region `regionId`, in one transaction of a connection of its
// own: row i as the photo of id i + 2 (after the one registered photo) and
// custom id i + 1.
void store(std::string const& database, std::vector<float> const& vectors, std::size_t from,
           std::size_t to, unsigned long long regionId) {
  sqlite3* db = nullptr;
  if (sqlite3_open(database.c_str(), &db) != SQLITE_OK) std::abort();
  std::string const table = std::string(kFeature) + "_descriptors";
  sqlite3_exec(db, qor::tessiv::utility::getQueryCreateDescriptorTable(table, "").c_str(), nullptr,
               nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* image = nullptr;
  sqlite3_stmt* relation = nullptr;
  sqlite3_stmt* descriptor = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO images (id, file_uri, custom_id, analysis_status) "
                     "VALUES (?1 + 1, ?2, ?1, 1)",
                     -1, &image, nullptr);
  // The region belongs to the photo through the segmenter that made it.
  sqlite3_prepare_v2(db,
                     "INSERT INTO region_relations (image_id, region_id, plugin_id) VALUES (?1, "
                     "?2, (SELECT max(id) FROM plugins WHERE plugin_name = 'WholeImageSegmenter'))",
                     -1, &relation, nullptr);
  sqlite3_prepare_v2(db, ("INSERT INTO " + table + " VALUES (?1, ?2, ?3)").c_str(), -1, &descriptor,
                     nullptr);
  for (std::size_t i = from; i < to; ++i) {
    std::string const uri = fileUriOf(i);
    sqlite3_bind_int64(image, 1, static_cast<sqlite3_int64>(i + 1));
    sqlite3_bind_text(image, 2, uri.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(relation, 1, static_cast<sqlite3_int64>(i + 2));
    sqlite3_bind_int64(relation, 2, static_cast<sqlite3_int64>(regionId));
    sqlite3_bind_int64(descriptor, 1, static_cast<sqlite3_int64>(i + 2));
    sqlite3_bind_int64(descriptor, 2, static_cast<sqlite3_int64>(regionId));
    sqlite3_bind_blob(descriptor, 3, &vectors[i * kDimension], kDimension * sizeof(float),
                      SQLITE_STATIC);
    if (sqlite3_step(image) != SQLITE_DONE || sqlite3_step(relation) != SQLITE_DONE ||
        sqlite3_step(descriptor) != SQLITE_DONE) {
      std::fprintf(stderr, "similarity-scan-bench: storing failed: %s\n", sqlite3_errmsg(db));
      std::abort();
    }
    sqlite3_reset(image);
    sqlite3_reset(relation);
    sqlite3_reset(descriptor);
  }
  sqlite3_finalize(image);
  sqlite3_finalize(relation);
  sqlite3_finalize(descriptor);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

using Ranking = std::vector<std::size_t>;  // row indices, best first

// A commit by another connection (the header's user version), after which
// the engine reads the stored descriptors into memory again.
void commitElsewhere(std::string const& database) {
  static int version = 0;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    std::abort();
  }
  std::string const sql = "PRAGMA user_version = " + std::to_string(++version);
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  sqlite3_close(db);
}

Ranking engineRanking(std::vector<float> const& query) {
  auto const found = api::getSimilarImages(api::GetSimilarImagesData(
      kLimit, /*getThumbnail=*/false, /*useBitcodes=*/false, /*getCustomId=*/true, kSegmenter,
      kFeature, query, {}, /*distanceLimit=*/-1.0f, {}));
  Ranking ranking;
  if (found->status.statusCode != 0) {
    std::fprintf(stderr, "similarity-scan-bench: getSimilarImages failed: %u %s\n",
                 found->status.statusCode, found->status.description.c_str());
    return ranking;
  }
  for (auto const& [uri, distance] : found->resultLists[kFeature]) {
    ranking.push_back(found->customIds.at(uri) - 1);
  }
  return ranking;
}

// The `kLimit` smallest of `distances`, ties by index.
Ranking best(std::vector<float> const& distances, std::vector<std::size_t>& order) {
  order.resize(distances.size());
  std::iota(order.begin(), order.end(), 0);
  std::partial_sort(order.begin(), order.begin() + kLimit, order.end(),
                    [&](std::size_t a, std::size_t b) {
                      return distances[a] < distances[b] || (distances[a] == distances[b] && a < b);
                    });
  return Ranking(order.begin(), order.begin() + kLimit);
}

Ranking loopRanking(sqlite::DescriptorDistance cosine, std::vector<float> const& vectors,
                    std::size_t n, std::vector<float> const& query, std::vector<float>& distances,
                    std::vector<std::size_t>& order) {
  distances.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    distances[i] = cosine(query.data(), &vectors[i * kDimension], kDimension);
  }
  return best(distances, order);
}

// SQLite's own walk over the stored descriptors of the region, mapped as the
// engine maps the file, each blob read (SQLite copies it into a register)
// and compared with an empty one, without any distance: the floor of every
// search that scans them through SQL.
class BareScan {
 public:
  BareScan(std::string const& database, unsigned long long regionId) {
    if (sqlite3_open_v2(database.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      std::abort();
    }
    std::string const mmap(sqlite::texts::kMmapSize);
    sqlite3_exec(db_, mmap.c_str(), nullptr, nullptr, nullptr);
    std::string const sql = "SELECT count(*) FROM " + std::string(kFeature) +
                            "_descriptors WHERE region_id = ?1 AND feature_data > x''";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) std::abort();
    sqlite3_bind_int64(statement_, 1, static_cast<sqlite3_int64>(regionId));
  }
  ~BareScan() {
    sqlite3_finalize(statement_);
    sqlite3_close(db_);
  }
  BareScan(BareScan const&) = delete;
  BareScan& operator=(BareScan const&) = delete;

  // The rows walked.
  std::size_t operator()() {
    std::size_t const rows = sqlite3_step(statement_) == SQLITE_ROW
                                 ? static_cast<std::size_t>(sqlite3_column_int64(statement_, 0))
                                 : 0;
    sqlite3_reset(statement_);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

struct Spread {
  double min = 0.0;
  double median = 0.0;
};

Spread spreadOf(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  return {seconds.front(), seconds[seconds.size() / 2]};
}

double secondsOf(std::function<void()> const& run) {
  auto const start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A folder of this run's own, removed however the run ends.
struct RunFolder {
  RunFolder() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path const path =
      fs::temp_directory_path() / ("similarity-scan-bench-" + std::to_string(::getpid()));
};

}  // namespace

int main() {
  RunFolder const run;
  fs::path const& folder = run.path;
  std::string const database = (folder / "backend.db").string();
  if (qor::tessiv::utility::sqliteCreate(database, true) != 0) return 1;
  auto const started =
      api::initialize(settingsFor(database, qor::algorithms::getPluginBasePath("").string()));
  if (started->statusCode != 0) {
    std::fprintf(stderr, "similarity-scan-bench: initialize failed: %u %s\n", started->statusCode,
                 started->description.c_str());
    return 1;
  }
  // One photo registered and analysed through the engine makes the
  // whole-image region; its short descriptor ranks after every stored one.
  std::string const photo = (folder / "photo.jpg").string();
  cv::Mat pixels(480, 640, CV_8UC3);
  cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(255));
  cv::imwrite(photo, pixels);
  auto const registered = api::registerImages(api::RegisterImagesData({"file://" + photo}));
  auto const region = api::getEntireImageRegionId();
  if (registered->status.statusCode != 0 || region->status.statusCode != 0) {
    std::fprintf(stderr, "similarity-scan-bench: registering a photo failed: %s %s\n",
                 registered->status.description.c_str(), region->status.description.c_str());
    return 1;
  }

  std::size_t const largest = kSizes[std::size(kSizes) - 1];
  std::mt19937 random(768);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<float> vectors(largest * kDimension);
  for (float& v : vectors) v = normal(random);
  std::vector<float> query(kDimension);
  for (float& v : query) v = normal(random);

  sqlite::DescriptorKernels const& inOrder = sqlite::inOrderDescriptorKernels();
  sqlite::DescriptorKernels const fastest = sqlite::availableDescriptorKernels().back();
  std::printf("similar-photo search through the engine API, %zu floats, best %zu, one thread\n",
              kDimension, kLimit);
  std::printf("kernel of the SQL function: %s\n", fastest.name);
#if defined(QOR_HAVE_FAISS)
  omp_set_num_threads(1);
#else
  std::printf("FAISS flat: not built (libfaiss-dev was not found), its anchor is skipped\n");
#endif

  std::map<std::size_t, double> engineMinimum;
  std::size_t stored = 0;
  std::vector<float> distances;
  std::vector<std::size_t> order;
  for (std::size_t n : kSizes) {
    store(database, vectors, stored, n, region->id);
    stored = n;

    std::map<std::string, std::function<Ranking()>> contenders = {
        {"engine", [&] { return engineRanking(query); }},
        {"plain loop",
         [&] { return loopRanking(inOrder.cosine, vectors, n, query, distances, order); }},
        {"vector loop",
         [&] { return loopRanking(fastest.cosine, vectors, n, query, distances, order); }},
    };
#if defined(QOR_HAVE_FAISS)
    // Cosine similarity as the inner product of unit vectors; the same order
    // as the cosine distance.
    std::vector<float> units(vectors.begin(), vectors.begin() + n * kDimension);
    auto const normalise = [](float* v) {
      double norm = 0.0;
      for (std::size_t k = 0; k < kDimension; ++k) norm += double(v[k]) * v[k];
      for (std::size_t k = 0; k < kDimension; ++k) v[k] = float(v[k] / std::sqrt(norm));
    };
    for (std::size_t i = 0; i < n; ++i) normalise(&units[i * kDimension]);
    std::vector<float> unitQuery = query;
    normalise(unitQuery.data());
    faiss::IndexFlatIP index(kDimension);
    index.add(static_cast<faiss::Index::idx_t>(n), units.data());
    contenders["FAISS flat"] = [&] {
      std::vector<float> similarities(kLimit);
      std::vector<faiss::Index::idx_t> labels(kLimit);
      index.search(1, unitQuery.data(), kLimit, similarities.data(), labels.data());
      return Ranking(labels.begin(), labels.end());
    };
#endif

    Ranking const expected = contenders["plain loop"]();
    for (auto const& [name, run] : contenders) {
      Ranking const got = run();
      // Near-equal distances may swap between exact orders of summation.
      std::size_t same = 0;
      for (std::size_t i = 0; i < std::min(got.size(), expected.size()); ++i) {
        same += got[i] == expected[i] ? 1 : 0;
      }
      if (got.size() != expected.size() || same + 2 < expected.size()) {
        std::fprintf(stderr, "similarity-scan-bench: %s ranks otherwise than the plain loop\n",
                     name.c_str());
        return 1;
      }
    }

    BareScan scan(database, region->id);
    if (scan() < n) {
      std::fprintf(stderr, "similarity-scan-bench: the bare scan misses stored rows\n");
      return 1;
    }

    std::map<std::string, std::vector<double>> seconds;
    for (int round = 0; round < kRounds; ++round) {
      for (auto const& [name, run] : contenders) {
        seconds[name].push_back(secondsOf([&] { run(); }));
      }
      seconds[kBareScan].push_back(secondsOf([&] { scan(); }));
      commitElsewhere(database);
      seconds[kAfterCommit].push_back(secondsOf([&] { engineRanking(query); }));
      sqlite::releaseDescriptorMatrices();
      seconds[kFirstSearch].push_back(secondsOf([&] { engineRanking(query); }));
    }
    std::map<std::string, Spread> spread;
    for (auto const& [name, times] : seconds) spread[name] = spreadOf(times);
    Spread const engine = spread["engine"];
    engineMinimum[n] = engine.min;
    std::printf(
        "\n%zu descriptors (%d rounds; min / median ms; engine as a multiple, min / "
        "median):\n",
        n, kRounds);
    for (auto const& [name, s] : spread) {
      std::printf("  %-12s %9.2f / %9.2f", name.c_str(), s.min * 1e3, s.median * 1e3);
      if (name.rfind("engine", 0) != 0) {
        std::printf("   engine %5.2f / %5.2f", engine.min / s.min, engine.median / s.median);
      }
      std::printf("\n");
    }
    std::printf("  descriptors held in memory: %.0f MB\n",
                static_cast<double>(sqlite::heldDescriptorMatrixBytes()) / 1e6);
#if defined(QOR_HAVE_FAISS)
    std::printf("  engine against FAISS flat: %.2f (aim <= 1.0)\n",
                engine.min / spread["FAISS flat"].min);
    std::printf("  engine after a commit against FAISS flat: %.2f\n",
                spread[kAfterCommit].min / spread["FAISS flat"].min);
    std::printf("  engine's first search (nothing held) against FAISS flat: %.2f\n",
                spread[kFirstSearch].min / spread["FAISS flat"].min);
    std::printf(
        "  SQLite's walk alone against FAISS flat: %.2f (a search through SQL takes longer)\n",
        spread[kBareScan].min / spread["FAISS flat"].min);
#endif
  }
  std::printf("\ngrowth of the engine's minimum from %zu:\n", kSizes[0]);
  for (std::size_t n : kSizes) {
    std::printf("  %6zu: %.2f (linear %.2f)\n", n, engineMinimum[n] / engineMinimum[kSizes[0]],
                static_cast<double>(n) / static_cast<double>(kSizes[0]));
  }
  api::terminate();
  return 0;
}
