// Times the verification of a stored culling project of 5,000 photos in 50
// clusters with the extended-analysis check (RequestHandlerVerifyCullingProject
// over the engine through its API, the plug-in showing the stored clusters
// back), next to a plain baseline in the same run: one getRecommendedTags call
// in READ mode reading the same photos' tags of the four extended-analysis
// taggers. Prints the verification's time as a multiple of the baseline's.
// Both answers are checked before anything is timed.

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "BuildPaths.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/database/DatabaseOperation.hpp"
#include "qor/lrplugin/database/operations/AddCullingProjectOperation.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerVerifyCullingProject.hpp"
#include "qor/lrplugin/request_handling/responses/VerifiedCullingProjectResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"
#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/core/EngineTransaction.hpp"
#include "qor/tessiv/engine/database/operations/AddImageOperation.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "support/FastestRuns.hpp"

namespace {

namespace fs = std::filesystem;
namespace api = qor::tessiv::api;
namespace engine = qor::tessiv::engine;
namespace ops = engine::database::operations;
namespace segmentation = qor::algorithms::segmentation;
namespace lr = qor::lrplugin;
using lr::model::CullingCluster;

// With 5,000 photos in 50 clusters, projectClusters gives each cluster 5000 / 50 = 100 photos;
// kPhotos is also the count readTags must answer in main.
constexpr int kPhotos = 5000;
constexpr int kClusters = 50;
// These names must match the library file names linked in linkPlugins and the rows storedPlugins
// looks up in the engine's plugins table.
constexpr char kSegmenter[] = "WholeImageSegmenter";
constexpr char kPortrait[] = "PortraitTagger";
constexpr char kBlurLevel[] = "BlurLevelTagger";
constexpr char kBrightness[] = "BrightnessTagger";
// The taggers the extended-analysis check reads.
std::vector<std::string> const kCheckedTaggers = {kPortrait, "FullSizeTagger", kBlurLevel,
                                                  kBrightness};

// Exits with status 1, so any failed check in the fixture or in main ends the run before anything
// is timed.
[[noreturn]] void fail(std::string const& what) {
  std::fprintf(stderr, "verify-culling-bench: %s\n", what.c_str());
  std::exit(1);
}

std::string fileUri(int photo) { return "file:///bench/photo-" + std::to_string(photo) + ".jpg"; }

// Photo p has the blur level, the brightness unless p is a multiple of 10, and
// a frontal face of the portrait tagger when p is a multiple of 7: those of 7
// or 10 still lack the extended analysis.
bool lacksExtendedAnalysis(int photo) { return photo % 7 == 0 || photo % 10 == 0; }

// A plug-in folder with the whole-image segmenter and the stand-ins of the
// three taggers.
void linkPlugins(fs::path const& folder) {
  // Both bases come from BuildPaths.hpp: the segmenter is linked from the plug-in output base, the
  // taggers from the test plug-in base.
  fs::path const testBase(QOR_CORE_TEST_PLUGIN_BASE);
  fs::path const pluginBase(QOR_PLUGIN_OUTPUT_BASE);
  fs::create_directories(folder / "segmentationPlugins");
  fs::create_directories(folder / "taggingPlugins");
  fs::create_symlink(pluginBase / "segmentationPlugins" / "libWholeImageSegmenter.so",
                     folder / "segmentationPlugins" / "libWholeImageSegmenter.so");
  // Each link is renamed to "lib<Name>.so" because the loader opens "<base>/<kind
  // folder>/lib<name>.so" for each configured name.
  for (char const* tagger : {kPortrait, kBlurLevel, kBrightness}) {
    fs::create_symlink(testBase / "taggingPlugins" / ("libStandIn" + std::string(tagger) + ".so"),
                       folder / "taggingPlugins" / ("lib" + std::string(tagger) + ".so"));
  }
  fs::create_symlink(QOR_SRGB_PROFILE, folder / "sRGB2014.icc");
}

// The arguments are positional: the segmenter list holds kSegmenter and the tagger list holds the
// three linked taggers, so the engine loads exactly what linkPlugins put in the folder.
api::ApiInitializer settings(std::string const& database, std::string const& plugins) {
  return api::ApiInitializer(
      /*sessionCleanupInterval=*/180, "localhost", /*databaseTcpPort=*/5432, database, "tessivuser",
      "", /*databaseEnabled=*/true, /*performAutomaticDatabaseUpdates=*/true,
      /*lazyResourceCreation=*/false, /*nThreadsInitialization=*/1,
      /*minimumImageDimension=*/224, /*minimumPreviewDimensionRaw=*/1280,
      /*minimumPreviewDimensionDng=*/4294967295U, /*shallCreateThumbnails=*/false, {kSegmenter}, {},
      {}, {"cosineDistance"}, {}, {}, {}, "", {}, /*reSortLimit=*/5000,
      /*reSortMoveLimit=*/100, {}, {}, {}, {}, {kPortrait, kBlurLevel, kBrightness}, {}, {}, {},
      api::InferenceEngine::CORE_ML, {}, {}, {}, plugins, /*sharedLibrariesPath=*/"",
      /*logFilename=*/"");
}

// The stored plug-ins with their versions, as the engine registered them.
ops::PluginVersionList storedPlugins(std::string const& database) {
  // The file is opened read-only, after api::initialize has registered the plug-ins in it.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    fail("cannot open " + database);
  }
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT plugin_name, major_version, minor_version FROM plugins;", -1,
                     &statement, nullptr);
  std::map<std::string, std::pair<unsigned, unsigned>> versions;
  // This builds a map from plug-in name to (major, minor); if a name appears twice, the last row
  // wins.
  while (sqlite3_step(statement) == SQLITE_ROW) {
    versions[reinterpret_cast<char const*>(sqlite3_column_text(statement, 0))] = {
        static_cast<unsigned>(sqlite3_column_int(statement, 1)),
        static_cast<unsigned>(sqlite3_column_int(statement, 2))};
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  ops::PluginVersionList plugins;
  // The result lists the plug-ins in a fixed order (segmenter, portrait, blur, brightness); any
  // name missing from the table ends the run.
  for (char const* name : {kSegmenter, kPortrait, kBlurLevel, kBrightness}) {
    auto const found = versions.find(name);
    if (found == versions.end()) fail(std::string("no stored plug-in ") + name);
    plugins.push_back({name, found->second});
  }
  return plugins;
}

// Every photo in one transaction through the engine's own operation.
void storePhotos(ops::PluginVersionList const& plugins) {
  // This is one rectangular region from (0, 0) with width and height 1.0, the same for every
  // photo.
  auto const region = std::make_shared<segmentation::RectangularImageRegion>(
      kSegmenter, 0, 1, segmentation::RegionPoint(0.0F, 0.0F), 1.0F, 1.0F);
  // All 5,000 adds run in this single transaction.
  engine::EngineTransaction transaction;
  for (int photo = 1; photo <= kPhotos; ++photo) {
    engine::UnregisteredImage image(fileUri(photo));
    image.setCustomId(static_cast<unsigned long long>(photo));
    ops::RegionFeaturesMap regions;
    // The region is stored under key 0, the same key the tags use, so the tags attach to that
    // region.
    regions.emplace(0, engine::RegionFeatures(
                           kSegmenter, static_cast<unsigned>(region->getRegionType()),
                           region->getLocalIndex(), segmentation::serializeImageRegion(region)));
    ops::TaggingResultMap tags;
    // Photo 70, for example, gets "sharp" and "frontal_face" but no "bright", because 70 is a
    // multiple of both 7 and 10.
    tags[0].emplace_back("sharp", 0.8F, kBlurLevel);
    if (photo % 10 != 0) tags[0].emplace_back("bright", 0.6F, kBrightness);
    if (photo % 7 == 0) tags[0].emplace_back("frontal_face", 0.9F, kPortrait);
    // A photo the brightness tagger never analysed; one it analysed counts
    // as read even without tags.
    ops::PluginVersionList analysedBy;
    // Photo 20 is listed as analysed only by the segmenter, portrait and blur plug-ins; photo 21
    // by all four.
    for (auto const& plugin : plugins) {
      if (photo % 10 != 0 || plugin.first != kBrightness) analysedBy.push_back(plugin);
    }
    ops::StatusResult stored;
    transaction(ops::AddImageOperation(image, {}, analysedBy, tags, regions, {},
                                       qor::tessiv::utility::ANALYSIS_STATUS_ANALYZED),
                stored);
    // A failed add stops the run, so the fixture never holds a partial photo set.
    if (!stored.status()) fail("storing a photo: " + stored.description());
  }
}

// 50 content clusters of 100 photos each.
std::vector<CullingCluster> projectClusters() {
  std::vector<CullingCluster> clusters;
  // This gives size = 100: cluster 0 holds photos 1 to 100 and cluster 49 holds 4901 to 5000, so
  // every photo is in exactly one cluster.
  int const size = kPhotos / kClusters;
  for (int cluster = 0; cluster < kClusters; ++cluster) {
    std::vector<int> photos;
    for (int i = 1; i <= size; ++i) photos.push_back(cluster * size + i);
    clusters.emplace_back("content " + std::to_string(cluster),
                          lr::model::CullingSubcollectionType::CONTENT, std::move(photos),
                          CullingCluster::PhotoRegionIds{}, false);
  }
  return clusters;
}

struct Fixture {
  // The process id in the name keeps runs that happen at the same time apart.
  fs::path folder =
      fs::temp_directory_path() / ("verify-culling-bench-" + std::to_string(::getpid()));
  std::string engineDatabase = (folder / "backend.db").string();
  std::shared_ptr<lr::database::Database> serverDatabase;
  std::unique_ptr<lr::request_handling::request_handler::RequestHandlerVerifyCullingProject>
      handler;
  lr::request_handling::VerifyCullingProjectRequest request;
  std::vector<std::string> uris;

  Fixture() {
    // This clears anything left in a folder of the same name before building afresh.
    fs::remove_all(folder);
    fs::create_directories(folder);
    linkPlugins(folder / "plugins");
    // The engine database file is created with its schema before api::initialize opens it.
    if (qor::tessiv::utility::sqliteCreate(engineDatabase, true) != 0) {
      fail("cannot create " + engineDatabase);
    }
    auto const started =
        api::initialize(settings(engineDatabase, (folder / "plugins").string() + "/"));
    if (started->statusCode != 0) fail("starting the engine: " + started->description);
    // storedPlugins reads the versions registered during initialize, so storing has to come after
    // it.
    storePhotos(storedPlugins(engineDatabase));

    // A second database, on the plug-in side, holds the culling project that the handler verifies.
    serverDatabase = std::make_shared<lr::database::Database>(
        (folder / "tessiv_search.db").string(), /*open=*/true);
    std::vector<int> photos;
    for (int photo = 1; photo <= kPhotos; ++photo) {
      photos.push_back(photo);
      uris.push_back(fileUri(photo));
    }
    lr::database::OkayResult done;
    // Project 1, "bench", lists all 5,000 photos and the same 50 clusters the request carries.
    serverDatabase->executeOperation(
        lr::database::AddCullingProjectOperation(1, "bench", lr::model::CullingConfiguration(),
                                                 photos, projectClusters()),
        done);

    // The handler gets its own mutexes and status objects, shared with nothing else in this
    // program.
    handler =
        std::make_unique<lr::request_handling::request_handler::RequestHandlerVerifyCullingProject>(
            std::make_shared<std::mutex>(), std::make_shared<lr::Status>(),
            std::make_shared<std::mutex>(),
            std::make_shared<lr::request_handling::RequestHandlerStatus>(), serverDatabase);
    handler->initialize();
    // The request names the stored project, asks for the extended-analysis check and repeats the
    // project's clusters.
    request.setProjectName("bench");
    request.setCheckExtendedAnalysis(true);
    request.setClusters(projectClusters());
  }
  // Teardown runs in reverse: the handler and the plug-in database are released before the engine
  // terminates, and the folder goes last.
  ~Fixture() {
    handler.reset();
    serverDatabase.reset();
    api::terminate();
    fs::remove_all(folder);
  }
};

// The fixture is built on the first call, the check in main, so its setup is never timed; it is
// destroyed at process exit.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// How many photos the verification lists as lacking the extended analysis.
std::size_t verifiedMissing() {
  // Each call runs one full verification of the project through the handler.
  auto const response = fixture().handler->handleRequest(fixture().request);
  auto const* verified =
      dynamic_cast<lr::request_handling::VerifiedCullingProjectResponse const*>(response.get());
  if (verified == nullptr) fail("the verification did not answer VerifiedCullingProjectResponse");
  return verified->photoIdsMissingExtendedAnalysis().size();
}

// How many photos one engine call answers with their stored tags.
std::size_t readTags() {
  // READ mode asks for the tags already stored for the four checked taggers, over all 5,000 URIs.
  auto const result = api::getRecommendedTags(api::GetRecommendedTagsData(
      fixture().uris, {}, api::RecommendedTagsMode::READ, kCheckedTaggers));
  if (result->status.statusCode != 0) fail("reading tags: " + result->status.description);
  // This counts the images answered, not the tags.
  return result->recommendedTagsPerImage.size();
}

void BM_VerifyWithExtendedAnalysis(benchmark::State& state) {
  // DoNotOptimize keeps the count, so the call is not optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(verifiedMissing());
}

void BM_OneRecommendedTagsRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readTags());
}

// Both benchmarks get the same setting, so their fastest runs compare like with like.
BENCHMARK(BM_VerifyWithExtendedAnalysis)->Apply([](auto* b) {
  qor::bench::repeatForMinimum(b, 7);
});
BENCHMARK(BM_OneRecommendedTagsRead)->Apply([](auto* b) { qor::bench::repeatForMinimum(b, 7); });

}  // namespace

int main(int argc, char** argv) {
  std::size_t expected = 0;
  // Of photos 1 to 5,000, 714 are multiples of 7 and 500 are multiples of 10, and 71 are multiples
  // of both, so expected = 714 + 500 − 71 = 1143.
  for (int photo = 1; photo <= kPhotos; ++photo) expected += lacksExtendedAnalysis(photo) ? 1 : 0;
  // This first call also builds the fixture.
  std::size_t const missing = verifiedMissing();
  if (missing != expected) {
    fail("the verification lists " + std::to_string(missing) + " photos lacking the extended " +
         "analysis, not " + std::to_string(expected));
  }
  // Every photo has stored tags, so the read must answer all 5,000.
  if (readTags() != static_cast<std::size_t>(kPhotos)) fail("the read misses photos");
  // Timing starts only after both answers have been checked.
  auto const times = qor::bench::runFastest(argc, argv);
  // The baseline is found by its run name, so this string must match the name the
  // BM_OneRecommendedTagsRead run reports.
  qor::bench::printRelativeTo(times, "BM_OneRecommendedTagsRead/iterations:1/repeats:7",
                              "Verification of 5,000 photos in 50 clusters with the extended-"
                              "analysis check, relative to one recommended-tags read of the same "
                              "photos (aim: at most 3):");
  return 0;
}
