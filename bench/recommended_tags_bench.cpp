// Times recommended tags in READ mode for 1,000 stored photos with three
// tagged regions each, answered by the request handler, next to a plain
// baseline in the same run: the same rows read by one SQL join on a
// connection of its own and their regions rebuilt with deserializeImageRegion
// (once per region), gathered per photo and tagger. Prints the handler's time
// as a multiple of the baseline's. Both answers are checked to hold the same
// number of tags before anything is timed.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BuildPaths.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/tessiv/engine/ImageTaggingResultAssignment.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/database/operations/AddImageOperation.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/engine/messages/replies/RecommendedTagsReply.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"
#include "support/FastestRuns.hpp"

namespace {

namespace fs = std::filesystem;
namespace engine = qor::tessiv::engine;
namespace ops = engine::database::operations;
namespace segmentation = qor::algorithms::segmentation;

// Each photo gets kRegionsPerPhoto regions with two tags each, so main expects 1000 × 3 × 2 = 6000
// tags from either answer.
constexpr int kPhotos = 1000;
constexpr int kRegionsPerPhoto = 3;
// One name serves three uses: the tagger named in the configuration, the tagger recorded on every
// stored tag, and the plugin_name the baseline join filters on, so all three must agree.
constexpr char kTagger[] = "CoreTestRegionTaggerA";
constexpr char kSegmenter[] = "FaceRegionSegmenter";

using Handler = engine::RequestHandler<engine::EngineTransaction>;
using TaggerResults = decltype(engine::ImageTaggingResultAssignment::taggerResults);

// Exits with status 1, so a failed setup or answer check stops the run before anything is timed.
[[noreturn]] void fail(std::string const& what) {
  std::fprintf(stderr, "recommended-tags-bench: %s\n", what.c_str());
  std::exit(1);
}

// The same URI is used to store each photo and to name it in the request, and the baseline groups
// rows by it, so all three line up only while this format is shared.
std::string fileUri(int photo) { return "file:///bench/photo-" + std::to_string(photo) + ".jpg"; }

// A plug-in folder with the stand-in face segmenter and the region tagger.
void linkPlugins(fs::path const& folder) {
  // create_symlink throws if a link already exists, which is why Fixture empties the folder before
  // calling this.
  fs::path const base(QOR_CORE_TEST_PLUGIN_BASE);
  fs::create_directories(folder / "segmentationPlugins");
  fs::create_directories(folder / "taggingPlugins");
  fs::create_symlink(base / "segmentationPlugins" / "libStandInFaceRegionSegmenter.so",
                     folder / "segmentationPlugins" / "libFaceRegionSegmenter.so");
  fs::create_symlink(base / "taggingPlugins" / "libCoreTestRegionTaggerA.so",
                     folder / "taggingPlugins" / "libCoreTestRegionTaggerA.so");
  fs::create_symlink(QOR_SRGB_PROFILE, folder / "sRGB2014.icc");
}

// Fixture installs this before it constructs the handler and stores photos, and the database path
// passed here is the file sqliteCreate has just made.
void installConfiguration(std::string const& database, std::string const& plugins) {
  qor::tessiv::utility::ConfigurationInitializer<qor::tessiv::api::ApiInitializer>()(
      qor::tessiv::api::ApiInitializer(
          /*sessionCleanupInterval=*/180, "localhost", /*databaseTcpPort=*/5432, database,
          "tessivuser", "", /*databaseEnabled=*/true, /*performAutomaticDatabaseUpdates=*/true,
          /*lazyResourceCreation=*/false, /*nThreadsInitialization=*/1,
          /*minimumImageDimension=*/224, /*minimumPreviewDimensionRaw=*/1280,
          /*minimumPreviewDimensionDng=*/4294967295U, /*shallCreateThumbnails=*/false, {kSegmenter},
          {}, {}, {"cosineDistance"}, {}, {}, {}, "", {}, /*reSortLimit=*/5000,
          /*reSortMoveLimit=*/100, {}, {}, {}, {}, {kTagger}, {}, {}, {},
          qor::tessiv::api::InferenceEngine::CORE_ML, {}, {}, {}, plugins,
          /*sharedLibrariesPath=*/"", /*logFilename=*/""));
}

// Photo p: three faces of its own, each tagged twice by the tagger.
void storePhotos() {
  // One transaction object runs all 1000 AddImageOperation calls in turn.
  engine::EngineTransaction transaction;
  for (int photo = 0; photo < kPhotos; ++photo) {
    ops::RegionFeaturesMap regions;
    ops::TaggingResultMap tags;
    for (int face = 0; face < kRegionsPerPhoto; ++face) {
      // Regions differ by position: x grows by 0.0001 per photo and y by 0.3 per face, so photo 2,
      // face 1 sits at (0.0002, 0.3), each 0.2 × 0.2, with the face number as its index.
      auto const region = std::make_shared<segmentation::FaceImageRegion>(
          kSegmenter, face, 0,
          segmentation::RegionPoint(0.0001F * static_cast<float>(photo), 0.3F * face), 0.2F, 0.2F,
          segmentation::FACE_REGION_0);
      // Regions and tags are keyed by the same face number, which ties each pair of tags to its
      // region.
      regions.emplace(face, engine::RegionFeatures(kSegmenter, 4, face,
                                                   segmentation::serializeImageRegion(region)));
      // The confidence of "smile" is 0.25 × face, giving 0, 0.25 and 0.5 for the three faces,
      // while "eyesOpen" stays at 0.5.
      tags[face] = {engine::TaggingResult("smile", 0.25F * face, kTagger),
                    engine::TaggingResult("eyesOpen", 0.5F, kTagger)};
    }
    ops::StatusResult stored;
    transaction(ops::AddImageOperation(engine::UnregisteredImage(fileUri(photo)), {},
                                       {{kSegmenter, {1, 0}}, {kTagger, {7, 1}}}, tags, regions, {},
                                       qor::tessiv::utility::ANALYSIS_STATUS_ANALYZED),
                stored);
    // A single failed store aborts the whole run.
    if (!stored.status()) fail("storing a photo: " + stored.description());
  }
}

struct Fixture {
  // The process id in the folder name keeps concurrent runs from sharing files.
  fs::path folder =
      fs::temp_directory_path() / ("recommended-tags-bench-" + std::to_string(::getpid()));
  std::string database = (folder / "backend.db").string();
  std::unique_ptr<Handler> handler;
  std::unique_ptr<engine::messages::GetRecommendedTagsRequest> request;

  Fixture() {
    // Removing first clears what an earlier process with the same id left, so the symlinks and
    // database can be created afresh.
    fs::remove_all(folder);
    fs::create_directories(folder);
    linkPlugins(folder / "plugins");
    if (qor::tessiv::utility::sqliteCreate(database, true) != 0) fail("cannot create " + database);
    // The plug-in folder is passed with a trailing slash.
    installConfiguration(database, (folder / "plugins").string() + "/");
    handler = std::make_unique<Handler>();
    storePhotos();
    // The request for all 1000 photos is built once here and reused by every timed call, so
    // building it is not measured.
    engine::ExampleImageList photos;
    for (int photo = 0; photo < kPhotos; ++photo) {
      photos.addRegisteredImage(engine::RegisteredImage(fileUri(photo)));
    }
    request = std::make_unique<engine::messages::GetRecommendedTagsRequest>(
        std::move(photos), engine::RecommendedTagsMode::READ);
  }
  // The handler is destroyed first, while its database file still exists, and only then is the
  // folder removed.
  ~Fixture() {
    handler.reset();
    fs::remove_all(folder);
  }
};

// The function-local static is built on first use, which is main's answer check before timing, and
// destroyed at exit.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// Sums the TaggingResults over every photo, tagger and region entry, which is the only thing
// compared between the two answers.
std::size_t tagCount(std::vector<TaggerResults> const& photos) {
  std::size_t count = 0;
  for (auto const& results : photos) {
    for (auto const& [tagger, entries] : results) {
      for (auto const& entry : entries) count += entry.taggingResults.size();
    }
  }
  return count;
}

std::vector<TaggerResults> handlerAnswer() {
  // The reply is a RecommendedTagsReply on success; otherwise a StatusReply's description, or "?"
  // for any other reply, is reported.
  auto const reply = fixture().handler->dispatch(*fixture().request);
  auto const* tags = dynamic_cast<engine::messages::RecommendedTagsReply const*>(reply.get());
  if (tags == nullptr) {
    auto const* status = dynamic_cast<engine::messages::StatusReply const*>(reply.get());
    fail("the handler answered " + (status != nullptr ? status->description() : std::string("?")));
  }
  std::vector<TaggerResults> photos;
  for (auto const& assignment : tags->recommendedTags()) photos.push_back(assignment.taggerResults);
  return photos;
}

// The plain way: one join, each region rebuilt once, tags gathered per photo.
std::vector<TaggerResults> baselineAnswer() {
  // The connection is opened and closed on every call, so that cost is part of the baseline's
  // time.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(fixture().database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    fail("cannot open the database");
  }
  // Ordering by image and then region makes all rows of one region consecutive, which the grouping
  // below depends on.
  char const* const sql =
      "SELECT images.file_uri, annotation_relations.region_id, region_data, region_type, "
      "annotation, confidence FROM annotation_relations JOIN images ON images.id = "
      "annotation_relations.image_id JOIN regions ON regions.id = annotation_relations.region_id "
      "JOIN annotations ON annotations.id = annotation_relations.annotation_id JOIN plugins ON "
      "plugins.id = annotation_relations.plugin_id WHERE plugin_name = ?1 ORDER BY "
      "annotation_relations.image_id, annotation_relations.region_id;";
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  sqlite3_bind_text(statement, 1, kTagger, -1, SQLITE_STATIC);
  // Regions are cached by id because every tag row repeats its region: 6000 rows rebuild only 3000
  // regions.
  std::unordered_map<unsigned long long, std::shared_ptr<segmentation::ImageRegion const>> regions;
  std::map<std::string, TaggerResults> byPhoto;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string const uri = reinterpret_cast<char const*>(sqlite3_column_text(statement, 0));
    auto const regionId = static_cast<unsigned long long>(sqlite3_column_int64(statement, 1));
    // operator[] inserts an empty pointer for a new id, which is what triggers the single rebuild.
    auto& region = regions[regionId];
    if (region == nullptr) {
      region = segmentation::deserializeImageRegion(
          static_cast<segmentation::RegionType>(sqlite3_column_int(statement, 3)),
          reinterpret_cast<char const*>(sqlite3_column_text(statement, 2)), "", 0,
          segmentation::NO_REGION_INDEX);
    }
    // std::map orders photos by URI string, so "photo-10" comes before "photo-2"; this order can
    // differ from the handler's, and only the tag counts are compared.
    auto& entries = byPhoto[uri][kTagger];
    // A new entry starts only when the region id changes from the previous row's; with rows
    // ordered by region, each region gets exactly one entry.
    if (entries.empty() || entries.back().regionId != regionId) {
      entries.push_back({region->getSegmenter(), region, {}, regionId});
    }
    // Each row adds one tag to the current region's entry.
    entries.back().taggingResults.emplace_back(
        reinterpret_cast<char const*>(sqlite3_column_text(statement, 4)),
        static_cast<float>(sqlite3_column_double(statement, 5)), kTagger);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  std::vector<TaggerResults> photos;
  for (auto& [uri, results] : byPhoto) photos.push_back(std::move(results));
  return photos;
}

void BM_HandlerRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(handlerAnswer());
}

void BM_BaselineJoin(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(baselineAnswer());
}

// repeatForMinimum with 7 yields the name suffix "iterations:1/repeats:7" that main looks up.
BENCHMARK(BM_HandlerRead)->Apply([](auto* b) { qor::bench::repeatForMinimum(b, 7); });
BENCHMARK(BM_BaselineJoin)->Apply([](auto* b) { qor::bench::repeatForMinimum(b, 7); });

}  // namespace

int main(int argc, char** argv) {
  std::size_t const expected = static_cast<std::size_t>(kPhotos) * kRegionsPerPhoto * 2;
  // This first call builds the fixture and checks both answers once before timing.
  if (tagCount(handlerAnswer()) != expected || tagCount(baselineAnswer()) != expected) {
    fail("the two answers do not hold every stored tag");
  }
  auto const times = qor::bench::runFastest(argc, argv);
  // The baseline name must match the registered benchmark's full name, or its time is not found.
  qor::bench::printRelativeTo(times, "BM_BaselineJoin/iterations:1/repeats:7",
                              "Recommended tags, READ, 1,000 photos x 3 tagged regions, relative "
                              "to one join and the regions rebuilt (aim: at most 2):");
  return 0;
}
