// Times one retrieval scan: 100,000 stored 512-float descriptors ranked by
// the SQL function cosineDistance in one "ORDER BY distance LIMIT 50" query on
// an engine connection, next to the same ranking computed by a plain C++ loop
// over the same vectors in memory, and prints the scan's time as a multiple of
// the loop's. Both rankings are checked to agree before anything is timed.

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "qor/tessiv/engine/database/sqlite/SqlFunctions.hpp"
#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"

namespace {

namespace sqlite = qor::tessiv::engine::database::sqlite;

// DESCRIPTORS times DIMENSION floats is 51,200,000 values, about 195 MiB in memory, and the
// database holds the same bytes again as 100,000 blobs of 2,048 bytes each.
constexpr int DESCRIPTORS = 100000;
constexpr int DIMENSION = 512;
// LIMIT is both the SQL query's LIMIT and the length of the partial sort in loopRanking, so the
// two rankings compared before timing have the same length.
constexpr int LIMIT = 50;
constexpr char TABLE[] = "SceneEmbeddingExtractor_descriptors";

// Builds the database once and keeps the same vectors in memory, so the C++ loop ranks exactly the
// floats that the SQL scan reads from the blobs.
struct Fixture {
  std::filesystem::path folder;
  std::string path;
  std::vector<float> vectors;  // DESCRIPTORS x DIMENSION, row i has image_id i + 1
  std::vector<float> query;
  std::string sql;

  Fixture() {
    // The process id in the folder name keeps runs in parallel apart, and removing the folder
    // first clears anything left by an earlier run with the same id.
    folder = std::filesystem::temp_directory_path() /
             ("cosine-scan-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    path = (folder / "backend.db").string();

    // The fixed seed makes the vectors and the query the same on every run, and the query is drawn
    // from the same generator after all 51,200,000 vector values.
    std::mt19937 random(512);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    vectors.resize(static_cast<std::size_t>(DESCRIPTORS) * DIMENSION);
    for (auto& v : vectors) v = normal(random);
    query.resize(DIMENSION);
    for (auto& v : query) v = normal(random);

    if (qor::tessiv::utility::sqliteCreate(path, true) != 0) std::abort();
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, qor::tessiv::utility::getQueryCreateDescriptorTable(TABLE, "").c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    // Parameter ?1 is the image id, the literal 0 fills the middle column, and ?2 is the
    // descriptor blob; row i gets id i + 1, which is why loopRanking adds one to each index.
    std::string const insertSql = std::string("INSERT INTO ") + TABLE + " VALUES (?1, 0, ?2)";
    sqlite3_prepare_v2(db, insertSql.c_str(), -1, &insert, nullptr);
    for (int i = 0; i < DESCRIPTORS; ++i) {
      sqlite3_bind_int(insert, 1, i + 1);
      // SQLITE_STATIC makes SQLite read the bytes in place without copying them, so they must stay
      // unchanged until the step below; they belong to the fixture's own vectors.
      sqlite3_bind_blob(insert, 2, &vectors[static_cast<std::size_t>(i) * DIMENSION],
                        DIMENSION * sizeof(float), SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
      // Reset lets the one prepared statement be stepped again, and the next iteration's binds
      // replace both parameters.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // Moves the write-ahead log into the main file and truncates it, so the timed scans start from
    // a log that is empty.
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    sql = std::string("SELECT image_id, cosineDistance(?1, feature_data) AS distance FROM ") +
          TABLE + " ORDER BY distance LIMIT " + std::to_string(LIMIT);
  }
  ~Fixture() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

// The function-local static is built on the first call, outside any timed loop, and destroyed at
// exit, which removes the folder.
Fixture& fixture() {
  static Fixture f;
  return f;
}

sqlite::TransactionQueries scanQuery(Fixture const& f) {
  std::vector<char> bytes(DIMENSION * sizeof(float));
  std::memcpy(bytes.data(), f.query.data(), bytes.size());
  sqlite::QueryParameters parameters{
      {1, sqlite::QueryParameter{std::move(bytes), sqlite::QueryParameterDataType::blob}}};
  return sqlite::TransactionQueries{sqlite::SubQuery{f.sql, std::move(parameters)}};
}

// The cells are row-major with columnCount cells per row, so row r's image_id is at r *
// columnCount; with two columns, row 3's id is cell 6.
std::vector<int> sqlRanking(sqlite::Sqlite3Database& db, sqlite::TransactionQueries const& q) {
  sqlite::RawQueryResult const result = db.executeQuery(q);
  std::vector<int> ids;
  for (std::uint32_t r = 0; r < result.rowCount; ++r) {
    ids.push_back(std::stoi(result.cells[r * result.columnCount]));
  }
  return ids;
}

// The caller sizes distances and order to DESCRIPTORS and passes them in, so the timed loop
// allocates only the 50-id result.
std::vector<int> loopRanking(Fixture const& f, std::vector<float>& distances,
                             std::vector<int>& order) {
  for (int i = 0; i < DESCRIPTORS; ++i) {
    distances[i] = sqlite::cosineDistanceOf(
        f.query.data(), &f.vectors[static_cast<std::size_t>(i) * DIMENSION], DIMENSION);
  }
  std::iota(order.begin(), order.end(), 0);
  std::partial_sort(order.begin(), order.begin() + LIMIT, order.end(),
                    [&](int a, int b) { return distances[a] < distances[b]; });
  std::vector<int> ids(LIMIT);
  for (int i = 0; i < LIMIT; ++i) ids[i] = order[i] + 1;
  return ids;
}

// Per-iteration seconds, measured with steady_clock around the whole loop, for main's ratio. They
// stay zero when a benchmark is skipped or not run, and then main prints no ratio.
double sqlSeconds = 0.0;
double loopSeconds = 0.0;

void BM_SqlCosineScan(benchmark::State& state) {
  Fixture& f = fixture();
  sqlite::Sqlite3Database db(f.path, false);
  sqlite::TransactionQueries const q = scanQuery(f);
  std::vector<float> distances(DESCRIPTORS);
  std::vector<int> order(DESCRIPTORS);
  if (sqlRanking(db, q) != loopRanking(f, distances, order)) {
    state.SkipWithError("the SQL ranking differs from the loop's");
    return;
  }
  // The clock starts after the agreement check, so the check's own scan is not counted.
  auto const start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(sqlRanking(db, q));
  sqlSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
               static_cast<double>(state.iterations());
}

void BM_CppCosineLoop(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<float> distances(DESCRIPTORS);
  std::vector<int> order(DESCRIPTORS);
  auto const start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(loopRanking(f, distances, order));
  loopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(state.iterations());
}

BENCHMARK(BM_SqlCosineScan)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CppCosineLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (sqlSeconds > 0.0 && loopSeconds > 0.0) {
    std::printf("cosine scan of %d x %d floats: SQL %.2f ms, C++ loop %.2f ms, ratio %.2f\n",
                DESCRIPTORS, DIMENSION, sqlSeconds * 1e3, loopSeconds * 1e3,
                sqlSeconds / loopSeconds);
  }
  return 0;
}
