// Times AddCullingProjectOperation storing a project of 10,000 photos in
// 1,000 clusters (half of the photos with a region) through the server
// database, beside the same rows inserted through a plain SQLite connection
// with one reused prepared statement per table in one transaction, and
// prints it as a multiple of that baseline. Both write files of the same
// schema with the same settings (WAL, synchronous NORMAL, foreign keys on);
// the rows are deleted again between runs, untimed.

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/FastestRuns.hpp"

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/database/operations/AddCullingProjectOperation.hpp"

namespace {

using namespace qor::lrplugin;
namespace fs = std::filesystem;

// 10000 / 1000 gives 10 photos per cluster, and every photo lands in a cluster because the
// division is exact.
constexpr int PHOTOS = 10000;
constexpr int CLUSTERS = 1000;

struct Project {
  std::vector<int> photoIds;
  std::vector<model::CullingCluster> clusters;
};

Project const& project() {
  // The static initializer builds the project on the first call and hands every later caller the
  // same data.
  static Project const made = [] {
    Project p;
    // Photo ids run from 100000 to 109999.
    for (int i = 0; i < PHOTOS; ++i) p.photoIds.push_back(100000 + i);
    int const perCluster = PHOTOS / CLUSTERS;
    for (int c = 0; c < CLUSTERS; ++c) {
      std::vector<int> photos;
      model::CullingCluster::PhotoRegionIds regions;
      for (int i = 0; i < perCluster; ++i) {
        // Cluster c takes photos c × 10 to c × 10 + 9, so cluster 3 holds ids 100030 to 100039.
        int const photo = p.photoIds[static_cast<std::size_t>(c * perCluster + i)];
        photos.push_back(photo);
        // Only even positions get a region, 500000 + photo, so 100030 gets 600030 and 100031 none,
        // which covers half the photos.
        if (i % 2 == 0) regions.emplace(photo, 500000 + photo);
      }
      // The subcollection type cycles through values 1 to 7.
      p.clusters.emplace_back("cluster " + std::to_string(c),
                              static_cast<model::CullingSubcollectionType>(1 + c % 7),
                              std::move(photos), std::move(regions), false);
    }
    return p;
  }();
  return made;
}

// A folder of its own with two files of the server database's schema.
struct Files {
  // Both files are created once through the server database, so their schemas match.
  Files() {
    fs::create_directories(folder);
    // Creating the files writes the schema into them.
    database::Database(measured, true);
    database::Database(baseline, true);
  }
  // The error_code overload keeps the destructor from throwing if removal fails.
  ~Files() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  // Although declared after the constructor, these members are initialised before its body runs,
  // in declaration order, so folder exists as a path before measured and baseline are built from
  // it.
  fs::path const folder =
      fs::temp_directory_path() / ("server-database-bench-" + std::to_string(::getpid()));
  std::string const measured = (folder / "measured.db").string();
  std::string const baseline = (folder / "baseline.db").string();
};

Files& files() {
  static Files made;
  return made;
}

// SQLITE_DONE and SQLITE_ROW count as success alongside SQLITE_OK; any other code throws with the
// connection's message.
void check(int code, sqlite3* db, char const* what) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
  }
}

// A plain connection with the same settings as the server database's.
struct Plain {
  explicit Plain(std::string const& path) {
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr),
          db, "open");
    exec("PRAGMA foreign_keys = ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  }
  ~Plain() { sqlite3_close(db); }
  void exec(char const* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }
  sqlite3_stmt* prepare(char const* sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), db, sql);
    return statement;
  }
  // sqlite3_reset keeps the bound values, so parameters bound once outside a loop, such as the
  // collection id, stay in place for every step.
  void run(sqlite3_stmt* statement) {
    check(sqlite3_step(statement), db, "step");
    sqlite3_reset(statement);
  }
  // Removes every project, untimed between runs.
  void clear() {
    // Child relation rows are deleted before their parent tables, which foreign keys require.
    exec(
        "DELETE FROM culling_clusters_photos_relation; DELETE FROM culling_clusters; "
        "DELETE FROM culling_collections_photos_relation; DELETE FROM culling_collections;");
  }
  sqlite3* db = nullptr;
};

void plainInsert(Plain& plain, std::string const& configuration) {
  Project const& p = project();
  // BEGIN IMMEDIATE takes the write lock at once, and every insert below runs in this one
  // transaction.
  plain.exec("BEGIN IMMEDIATE");
  sqlite3_stmt* collection = plain.prepare(
      "INSERT INTO culling_collections (id, name, configuration) VALUES (?1, ?2, ?3)");
  sqlite3_stmt* photo = plain.prepare(
      "INSERT INTO culling_collections_photos_relation (culling_collection_id, photo_id) VALUES "
      "(?1, ?2)");
  sqlite3_stmt* cluster = plain.prepare(
      "INSERT INTO culling_clusters (name, culling_collection_id, culling_subcollection_type, "
      "renamed) VALUES (?1, ?2, ?3, 0)");
  sqlite3_stmt* member = plain.prepare(
      "INSERT INTO culling_clusters_photos_relation (culling_cluster_id, photo_id, region_id) "
      "VALUES (?1, ?2, ?3)");
  // The collection id 1 is the same id the measured operation is given.
  sqlite3_bind_int(collection, 1, 1);
  sqlite3_bind_text(collection, 2, "project", -1, SQLITE_STATIC);
  // SQLITE_STATIC requires the configuration string to outlive the step, and it is owned by the
  // caller.
  sqlite3_bind_text(collection, 3, configuration.c_str(), -1, SQLITE_STATIC);
  plain.run(collection);
  sqlite3_bind_int(photo, 1, 1);
  for (int id : p.photoIds) {
    sqlite3_bind_int(photo, 2, id);
    plain.run(photo);
  }
  sqlite3_bind_int(cluster, 2, 1);
  for (model::CullingCluster const& c : p.clusters) {
    sqlite3_bind_text(cluster, 1, c.name().c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int(cluster, 3, static_cast<int>(c.subcollectionType()));
    plain.run(cluster);
    // The rowid of the cluster just inserted becomes the cluster id of its members.
    sqlite3_bind_int64(member, 1, sqlite3_last_insert_rowid(plain.db));
    for (int id : c.photoIds()) {
      sqlite3_bind_int(member, 2, id);
      auto const region = c.photoRegionIds().find(id);
      if (region != c.photoRegionIds().end()) {
        sqlite3_bind_int(member, 3, region->second);
      } else {
        // Photos without a region are stored with a NULL region_id.
        sqlite3_bind_null(member, 3);
      }
      plain.run(member);
    }
  }
  for (sqlite3_stmt* statement : {collection, photo, cluster, member}) sqlite3_finalize(statement);
  plain.exec("COMMIT");
}

void BM_PlainInsertBaseline(benchmark::State& state) {
  // The connection and the serialised configuration are made outside the timed loop.
  Plain plain(files().baseline);
  std::string const configuration = model::CullingConfiguration().serialize();
  for (auto _ : state) {
    plainInsert(plain, configuration);
    state.PauseTiming();
    plain.clear();
    state.ResumeTiming();
  }
}

void BM_AddCullingProjectOperation(benchmark::State& state) {
  // The measured file is written through the server database and cleared through a separate plain
  // connection to the same file.
  database::Database database(files().measured, true);
  Plain cleaner(files().measured);
  Project const& p = project();
  for (auto _ : state) {
    database::OkayResult okay;
    // The operation is constructed inside the timed loop, so its construction is part of the
    // measured time.
    database.executeOperation(
        database::AddCullingProjectOperation(1, "project", model::CullingConfiguration(),
                                             p.photoIds, p.clusters),
        okay);
    state.PauseTiming();
    cleaner.clear();
    state.ResumeTiming();
  }
}

// REPEATS both sets the repetitions and forms the name suffix that main looks up.
constexpr int REPEATS = 7;

void runs(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, REPEATS); }

BENCHMARK(BM_PlainInsertBaseline)->Apply(runs);
BENCHMARK(BM_AddCullingProjectOperation)->Apply(runs);

}  // namespace

int main(int argc, char** argv) {
  auto const times = qor::bench::runFastest(argc, argv);
  std::string const suffix = "/iterations:1/repeats:" + std::to_string(REPEATS);
  auto const measured = times.find("BM_AddCullingProjectOperation" + suffix);
  auto const baseline = times.find("BM_PlainInsertBaseline" + suffix);
  // The line is printed only when both results exist and the baseline is positive, which rules out
  // dividing by zero.
  if (measured != times.end() && baseline != times.end() && baseline->second > 0.0) {
    std::printf(
        "\nFastest run, %d photos in %d clusters, against reused prepared statements in one "
        "transaction (aim: at most 5):\n  %-30s %8.2f ms   %-22s %8.2f ms   ratio %5.2f\n",
        PHOTOS, CLUSTERS, "AddCullingProjectOperation", measured->second, "plain inserts",
        baseline->second, measured->second / baseline->second);
  }
  return 0;
}
