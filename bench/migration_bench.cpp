// Times the migration of a pre-regions engine database of 50,000 photos (five
// tags each, two descriptor tables, a code table, 1 KB thumbnails) to the
// regions schema, next to SQLite's own VACUUM INTO of the same file, which
// writes every page of it once, and prints the migration's time as a multiple
// of that copy's. Each run starts from a fresh copy of the generated file.

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BuildPaths.hpp"
#include "qor/tessiv/tools/DatabaseUpdater.hpp"
#include "support/FastestRuns.hpp"

namespace {

namespace fs = std::filesystem;

// Builds a pre-regions database once in a per-process temporary folder, then times two steps on
// fresh copies of it: the regions migration, and SQLite's VACUUM INTO. Files owns the folder and
// its paths, and fills the generated file through Insert statements inside one transaction. Before
// every timed step, restore puts a clean copy at the database path. files() builds Files on first
// use, which happens before any timing loop starts. main compares every fastest time with the run
// named by BASELINE.
constexpr int PHOTOS = 50000;
constexpr int TAGS_PER_PHOTO = 5;
constexpr int SCENE_TAGS = 60;
constexpr int EMBEDDING_FLOATS = 512;
constexpr int HISTOGRAM_FLOATS = 144;
constexpr int CODE_BYTES = 64;
constexpr int THUMBNAIL_BYTES = 1024;

// Aborts the whole program on any SQLite error and prints the message together with the SQL, so a
// broken fixture stops the run instead of being timed half-built.
void _exec(sqlite3* db, std::string const& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "migration-bench: %s in %s\n", message, sql.c_str());
    std::abort();
  }
}

// One prepared INSERT with numbered parameters, stepped once per row.
class Insert {
 public:
  Insert(sqlite3* db, std::string const& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) std::abort();
  }
  ~Insert() { sqlite3_finalize(statement_); }
  // Each binder returns *this, so a row's parameters chain into one expression that ends in run().
  // sqlite3_reset keeps bindings, so each row must rebind every parameter it uses.
  Insert& integer(int index, sqlite3_int64 value) {
    sqlite3_bind_int64(statement_, index, value);
    return *this;
  }
  Insert& real(int index, double value) {
    sqlite3_bind_double(statement_, index, value);
    return *this;
  }
  Insert& text(int index, std::string const& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so temporaries such as the URI built per photo
    // may be destroyed before run().
    sqlite3_bind_text(statement_, index, value.c_str(), -1, SQLITE_TRANSIENT);
    return *this;
  }
  Insert& blob(int index, std::vector<unsigned char> const& value) {
    sqlite3_bind_blob(statement_, index, value.data(), static_cast<int>(value.size()),
                      SQLITE_TRANSIENT);
    return *this;
  }
  // An INSERT yields no rows, so anything but SQLITE_DONE is an error. The reset lets the same
  // statement be stepped again for the next row.
  void run() {
    if (sqlite3_step(statement_) != SQLITE_DONE) std::abort();
    sqlite3_reset(statement_);
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

struct Files {
  fs::path folder;
  std::string generated;
  std::string database;
  std::string copy;

  Files() {
    // The process id in the name keeps concurrent bench processes apart. remove_all clears
    // anything left by an earlier process that had the same id.
    folder = fs::temp_directory_path() / ("migration-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    generated = (folder / "generated.db").string();
    database = (folder / "backend.db").string();
    copy = (folder / "vacuum.db").string();
    generate();
  }
  ~Files() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  void generate() const {
    // The schema file is executed as one string, because sqlite3_exec runs every statement in it
    // in turn.
    std::ifstream schemaFile(QOR_PRE_REGIONS_SCHEMA);
    std::ostringstream schema;
    schema << schemaFile.rdbuf();
    sqlite3* db = nullptr;
    sqlite3_open(generated.c_str(), &db);
    _exec(db, "PRAGMA journal_mode=WAL;");
    _exec(db, schema.str());
    _exec(db, "BEGIN");
    // A fixed seed makes every generated file identical, so timings compare across runs.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<int> byte(0, 255);
    auto const bytes = [&](int count) {
      std::vector<unsigned char> out(static_cast<std::size_t>(count));
      for (auto& b : out) b = static_cast<unsigned char>(byte(random));
      return out;
    };
    // Packs raw native-order floats: 512 floats give a 2048-byte blob, and 144 give 576 bytes.
    auto const floats = [&](int count) {
      std::vector<unsigned char> out(static_cast<std::size_t>(count) * sizeof(float));
      for (int i = 0; i < count; ++i) {
        float const value = unit(random);
        std::memcpy(out.data() + i * sizeof(float), &value, sizeof value);
      }
      return out;
    };

    char const* const plugins[] = {"SceneContentTagger", "SceneEmbeddingExtractor",
                                   "ColorHistogramGridExtractor", "LevelHashMapper"};
    for (char const* name : plugins) {
      Insert(db, "INSERT INTO plugins (plugin_name) VALUES (?1)").text(1, name).run();
    }
    // The renamed scene tags first, then plain ones; all by SceneContentTagger.
    std::vector<std::string> tags = {"portrait_headgear", "portrait_bearded", "portrait_sunglasses",
                                     "restaurant_outdoor", "church_outdoor"};
    // Continues numbering from the five named tags, adding tag_5 up to tag_59 for 60 in all.
    while (static_cast<int>(tags.size()) < SCENE_TAGS)
      tags.push_back("tag_" + std::to_string(tags.size()));
    for (auto const& tag : tags) {
      Insert(db, "INSERT INTO annotations (annotation) VALUES (?1)").text(1, tag).run();
    }
    // Ties every annotation to plugin id 1, which is SceneContentTagger when ids follow insertion
    // order from 1.
    _exec(db, "INSERT INTO annotations_plugins_relations SELECT id, 1 FROM annotations");

    // ?1 appears twice, so custom_id always equals id.
    Insert image(db, "INSERT INTO images (id, file_uri, custom_id) VALUES (?1, ?2, ?1)");
    Insert analysed(db, "INSERT INTO images_plugins_relations VALUES (?1, ?2)");
    Insert segmented(db, "INSERT INTO segmentations VALUES (?1, 1, 'whole')");
    Insert tag(db, "INSERT INTO annotation_relations VALUES (?1, ?2, 1, ?3)");
    Insert thumbnail(db, "INSERT INTO thumbnails VALUES (?1, ?2)");
    Insert embedding(db, "INSERT INTO SceneEmbeddingExtractor_descriptors VALUES (?1, ?2)");
    Insert histogram(db, "INSERT INTO ColorHistogramGridExtractor_descriptors VALUES (?1, ?2)");
    Insert code(db,
                "INSERT INTO LevelHashMapper_ColorHistogramGridExtractor_C128Q4_bitcodes VALUES "
                "(?1, ?2)");
    std::uniform_int_distribution<int> anyTag(1, SCENE_TAGS);
    // Each photo adds one image row, four plugin relations, one segmentation, five tag rows, a
    // thumbnail, two descriptors and one code. Over 50,000 photos that makes, for example, 250,000
    // annotation_relations rows.
    for (int id = 1; id <= PHOTOS; ++id) {
      image.integer(1, id).text(2, "file:///photos/" + std::to_string(id) + ".jpg").run();
      for (int plugin = 1; plugin <= 4; ++plugin) analysed.integer(1, id).integer(2, plugin).run();
      segmented.integer(1, id).run();
      std::vector<int> chosen;
      // Redraws duplicates, so a photo never carries the same tag twice; with 60 tags to choose
      // from this ends after few draws.
      while (static_cast<int>(chosen.size()) < TAGS_PER_PHOTO) {
        int const t = anyTag(random);
        if (std::find(chosen.begin(), chosen.end(), t) != chosen.end()) continue;
        chosen.push_back(t);
        tag.integer(1, id).integer(2, t).real(3, unit(random)).run();
      }
      thumbnail.integer(1, id).blob(2, bytes(THUMBNAIL_BYTES)).run();
      embedding.integer(1, id).blob(2, floats(EMBEDDING_FLOATS)).run();
      histogram.integer(1, id).blob(2, floats(HISTOGRAM_FLOATS)).run();
      code.integer(1, id).blob(2, bytes(CODE_BYTES)).run();
    }
    _exec(db, "COMMIT");
    // Truncating the WAL moves all data into the main file, so copying generated.db alone carries
    // every row.
    _exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
  }

  // A fresh copy of the generated file at the database path, nothing else.
  void restore() const {
    // Clears what the last step left behind: the migration's .old file and the VACUUM INTO target,
    // which must not already exist.
    for (auto const& name : {database, database + ".old", copy}) fs::remove(name);
    fs::copy_file(generated, database);
  }
};

Files& files() {
  // A function-local static, built on the first call and destroyed at exit, which removes the
  // whole folder.
  static Files f;
  return f;
}

// Times `step` on a fresh copy of the generated file in every iteration.
template <typename Step>
void _fromFreshCopies(benchmark::State& state, Step step) {
  Files const& f = files();
  for (auto _ : state) {
    // Restoring the copy runs with the clock paused, so only step is measured.
    state.PauseTiming();
    f.restore();
    state.ResumeTiming();
    step(f);
  }
}

void BM_MigrateToRegions(benchmark::State& state) {
  _fromFreshCopies(state, [](Files const& f) {
    qor::tessiv::tools::DatabaseUpdater::migrateToRegionsUpdate(f.database, f.database + ".old",
                                                                "./");
  });
}

void BM_VacuumInto(benchmark::State& state) {
  _fromFreshCopies(state, [](Files const& f) {
    sqlite3* db = nullptr;
    // Opens without SQLITE_OPEN_CREATE, so the restored file must exist; a failed open then aborts
    // in _exec.
    sqlite3_open_v2(f.database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    _exec(db, "VACUUM INTO '" + f.copy + "'");
    sqlite3_close(db);
  });
}

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 3); }

// printRelativeTo looks the baseline up by this full name, so the name must change whenever
// configure's repeat count changes.
std::string const BASELINE = "BM_VacuumInto/iterations:1/repeats:3";

BENCHMARK(BM_MigrateToRegions)->Apply(configure);
BENCHMARK(BM_VacuumInto)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  auto const times = qor::bench::runFastest(argc, argv);
  qor::bench::printRelativeTo(times, BASELINE,
                              "Fastest run on " + std::to_string(PHOTOS) +
                                  " photos, and relative to VACUUM INTO (aim: at most 5):");
  return 0;
}
