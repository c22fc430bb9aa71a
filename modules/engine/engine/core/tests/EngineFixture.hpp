#pragma once

// What the engine core's tests share: a plug-in folder of the test plug-ins
// with the colour profile and the test's own mapper models, a configuration
// installed through the real settings transfer, a database file made by the
// schema builder of tools/create-engine-db, and a request handler over them.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "TestDatabase.hpp"
#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/engine/database/utility/make_static.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/testing/EnginePool.hpp"
#include "qor/testing/LogCapture.hpp"

namespace qor::tessiv::testing {

using Handler = engine::RequestHandler<engine::EngineTransaction>;
using Reply = Handler::Reply;

// A plug-in folder: the test plug-ins (linked from the build) in their kind
// folders, the stand-ins (test-plugins/README.md) under the names of the
// plug-ins they stand in for,
// the real WholeImageSegmenter, the image reader's colour profile, and model
// files written by the test. path() ends with "/", as the configuration makes
// every folder.
class PluginFolder {
 public:
  PluginFolder() {
    namespace fs = std::filesystem;
    fs::path const testPlugins(QOR_CORE_TEST_PLUGIN_BASE);
    fs::path const realPlugins(QOR_PLUGIN_OUTPUT_BASE);
    struct Link {
      fs::path base;
      std::string kind;
      std::string built;
      std::string name;
    };
    for (Link const& link : std::vector<Link>{
             {testPlugins, "segmentationPlugins", "CoreTestSegmenter", "CoreTestSegmenter"},
             {testPlugins, "featurePlugins", "CoreTestExtractor", "CoreTestExtractor"},
             {testPlugins, "bitcodePlugins", "CoreTestMapper", "CoreTestMapper"},
             {testPlugins, "taggingPlugins", "CoreTestTagger", "CoreTestTagger"},
             {testPlugins, "encoderPlugins", "CoreTestTextEncoder", "CoreTestTextEncoder"},
             {testPlugins, "taggingPlugins", "CoreTestRecommender", "CoreTestRecommender"},
             {testPlugins, "taggingPlugins", "CoreTestRegionTaggerA", "CoreTestRegionTaggerA"},
             {testPlugins, "taggingPlugins", "CoreTestRegionTaggerB", "CoreTestRegionTaggerB"},
             {testPlugins, "segmentationPlugins", "StandInFaceRegionSegmenter",
              "FaceRegionSegmenter"},
             {testPlugins, "featurePlugins", "StandInFaceIdentityExtractor",
              "FaceIdentityExtractor"},
             {testPlugins, "encoderPlugins", "StandInPromptEncoder", "PromptEncoder"},
             {realPlugins, "segmentationPlugins", "WholeImageSegmenter", "WholeImageSegmenter"}}) {
      addLink(link.base / link.kind / ("lib" + link.built + ".so"), link.kind, link.name);
    }
    for (char const* name :
         {"PortraitTagger", "BlurLevelTagger", "BrightnessTagger", "FocusCheckTagger",
          "SceneContentTagger", "AppealTagger", "ColorPaletteTagger", "PictureTraitTagger"}) {
      addLink(testPlugins / "taggingPlugins" / ("libStandIn" + std::string(name) + ".so"),
              "taggingPlugins", name);
    }
    for (char const* name : {"SceneEmbeddingExtractor", "ColorHistogramExtractor"}) {
      addLink(testPlugins / "featurePlugins" / ("libStandIn" + std::string(name) + ".so"),
              "featurePlugins", name);
    }
    fs::create_symlink(QOR_SRGB_PROFILE, folder_.path() / "sRGB2014.icc");
  }

  std::string path() const { return folder_.path().string() + "/"; }

  // Writes bitcodePlugins/<table>.bc.model with the given content.
  void writeModel(std::string const& table, std::string const& content) const {
    std::ofstream(folder_.path() / "bitcodePlugins" / (table + ".bc.model")) << content;
  }

 private:
  // Links `built` into the kind folder as the plug-in `name`.
  void addLink(std::filesystem::path const& built, std::string const& kind,
               std::string const& name) const {
    std::filesystem::create_directories(folder_.path() / kind);
    std::filesystem::create_symlink(built, folder_.path() / kind / ("lib" + name + ".so"));
  }

  TempFolder folder_{"plugins"};
};

// The settings a test changes; the rest are fixed. With `mapper` the
// extractor CoreTestExtractor gets the hash mapper CoreTestMapper with C 32
// and Q 2 (code table "CoreTestMapper_CoreTestExtractor_C32Q2").
struct EngineSettings {
  std::string databaseName;
  std::string pluginPath;
  bool databaseEnabled = true;
  bool automaticUpdates = true;
  bool lazyResources = false;
  std::vector<std::string> segmenters;
  std::vector<std::string> featureTypes;
  std::vector<std::string> automatedTaggers;
  std::vector<std::string> recommendationTaggers;
  std::vector<std::string> textEncoders;
  // feature type -> text encoder
  std::map<std::string, std::string> textEncoderAssignments;
  bool mapper = false;
  // The feature type the mapper codes.
  std::string mappedFeature = "CoreTestExtractor";
  std::map<std::string, std::string> thresholdsFiles;
  bool thumbnails = false;
  std::uint32_t minimumImageDimension = 224;
  std::string tagReSortFeature;
  std::uint32_t reSortLimit = 5000;
  // Plug-in name -> parameter name -> value.
  api::ApiInitializer::PluginParameters pluginParameters;
  std::string logFilename;
};

inline constexpr char kCodeTable[] = "CoreTestMapper_CoreTestExtractor_C32Q2";

inline api::ApiInitializer initializerOf(EngineSettings const& s) {
  api::ApiInitializer::NameMap measures;
  for (std::string const& feature : s.featureTypes) measures.emplace(feature, "cosineDistance");
  api::ApiInitializer::BitcodeMapperAssignments mappers;
  std::vector<std::string> mapperTypes;
  std::vector<std::string> codeMeasures;
  if (s.mapper) {
    mappers.emplace(s.mappedFeature, api::ApiInitializer::BitcodeMapperAssignment(
                                         "CoreTestMapper", "matchHashes", 32, 2));
    mapperTypes = {"CoreTestMapper"};
    codeMeasures = {"matchHashes"};
  }
  return api::ApiInitializer(
      /*sessionLifetime=*/180, "localhost", /*databaseTcpPort=*/5432, s.databaseName, "tessivuser",
      "", s.databaseEnabled, s.automaticUpdates, s.lazyResources, /*nThreadsInitialization=*/1,
      s.minimumImageDimension, /*minimumPreviewDimensionRaw=*/1280,
      /*minimumPreviewDimensionDng=*/4294967295U, s.thumbnails, s.segmenters, s.featureTypes,
      s.textEncoders, {"cosineDistance"}, measures, s.textEncoderAssignments, s.thresholdsFiles,
      s.tagReSortFeature, {}, s.reSortLimit, /*reSortMoveLimit=*/100, mapperTypes, codeMeasures,
      mappers, s.automatedTaggers, s.recommendationTaggers, {}, {}, s.pluginParameters,
      api::InferenceEngine::CORE_ML, {}, {}, {}, s.pluginPath, /*sharedLibrariesPath=*/"",
      s.logFilename);
}

// Installs the settings and points the process-wide pool at their database.
inline void installEngineSettings(EngineSettings const& settings) {
  utility::ConfigurationInitializer<api::ApiInitializer>()(initializerOf(settings));
  ::qor::testing::repointEnginePool();
}

// Lines written to the engine log while the object lives.
class LogCapture : public ::qor::testing::LogCapture {
 public:
  LogCapture() : ::qor::testing::LogCapture("tessiv_log") {}
};

// A test with its own folder, database file (the full current schema, as
// tools/create-engine-db makes it) and plug-in folder.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(utility::sqliteCreate(database, true), utility::kSqliteCreateDone);
  }

  void TearDown() override { removeDatabase(); }

  // The settings of this test's files with the given plug-ins.
  EngineSettings settings() const {
    EngineSettings s;
    s.databaseName = database;
    s.pluginPath = plugins.path();
    return s;
  }
  // Every test plug-in, with the mapper.
  EngineSettings fullSettings() const {
    EngineSettings s = settings();
    s.segmenters = {"CoreTestSegmenter"};
    s.featureTypes = {"CoreTestExtractor"};
    s.automatedTaggers = {"CoreTestTagger"};
    s.recommendationTaggers = {"CoreTestRecommender"};
    s.mapper = true;
    return s;
  }

  // Installs the settings and builds the handler (the previous one goes
  // first). Model files must be in place before.
  Handler& start(EngineSettings const& s) {
    handler.reset();
    installEngineSettings(s);
    handler = std::make_unique<Handler>();
    return *handler;
  }

  Reply send(engine::messages::Request const& request) { return handler->dispatch(request); }

  // Starts the database over: no handler, no pooled connection, no file.
  void removeDatabase() {
    handler.reset();
    // The pool may be closed already, or not exist yet in a process that
    // has no configuration so far.
    try {
      utility::make_static<engine::database::sqlite::DatabaseInterface>().reset();
    } catch (std::exception const&) {
    }
    for (char const* suffix : {"", "-wal", "-shm", "-journal"}) {
      std::filesystem::remove(database + suffix);
    }
  }
  // A new file with the current schema, as at the start of the test.
  void freshDatabase() {
    removeDatabase();
    ASSERT_EQ(utility::sqliteCreate(database, true), utility::kSqliteCreateDone);
  }

  RawDb db() const { return RawDb(database); }
  std::vector<std::string> rows(std::string const& sql) const { return RawDb(database).rows(sql); }
  std::string value(std::string const& sql) const { return RawDb(database).value(sql); }

  TempFolder folder;
  std::string const database = folder.file("backend.db");
  PluginFolder plugins;
  std::unique_ptr<Handler> handler;
};

// The reply as its expected class; a test failure (and a throw) otherwise.
template <class ReplyType>
ReplyType const& as(Reply const& reply) {
  auto const* typed = dynamic_cast<ReplyType const*>(reply.get());
  if (typed == nullptr) {
    auto const* status = dynamic_cast<engine::messages::StatusReply const*>(reply.get());
    ADD_FAILURE() << "unexpected reply"
                  << (status != nullptr ? ": " + std::to_string(status->statusCode()) + " " +
                                              status->description()
                                        : std::string());
    throw std::runtime_error("unexpected reply");
  }
  return *typed;
}

// Runs `body` in a forked child process, which ends (with _Exit) as soon as
// `body` returns, also after a failed ASSERT; expects it to have failed no
// check. The child has only the calling thread; what it changes stays in it.
inline void inChildProcess(std::function<void()> const& body) {
  std::fflush(nullptr);
  pid_t const child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    try {
      body();
    } catch (std::exception const& e) {
      ADD_FAILURE() << "the child threw: " << e.what();
    }
    std::fflush(nullptr);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the child failed (" << status << ")";
}

// (code, description) of a StatusReply.
inline std::pair<unsigned, std::string> statusOf(Reply const& reply) {
  auto const& status = as<engine::messages::StatusReply>(reply);
  return {status.statusCode(), status.description()};
}

using Status = std::pair<unsigned, std::string>;

}  // namespace qor::tessiv::testing
