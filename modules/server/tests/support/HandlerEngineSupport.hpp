#pragma once

// What the request handlers' tests share: the shared records a worker hands
// to its handlers, handlers made from the server's own table rows, the lines
// of the "log" and "err" streams, and an engine over a temporary folder with
// fresh engine and server databases, started through the engine API with a
// small settings record (the whole-image segmenter, the stand-in face
// plug-ins, the built-in unit-test tagger and extractor, and the region
// taggers of the engine's tests; standInSettings() adds the stand-ins of the
// network plug-ins). The engine and the batch processor are
// one per process: run each scenario in a child process (inChildProcess).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/request_handling/HandlerTable.hpp"
#include "qor/lrplugin/request_handling/request_handler/ServerHandlerTables.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"
#include "qor/testing/Eventually.hpp"
#include "qor/testing/LogCapture.hpp"

namespace qor::lrplugin::testing {

namespace request_handler = request_handling::request_handler;

// The lines of the streams "log" and "err" while alive.
class HandlerLog {
 public:
  std::string info() const { return info_.text(); }
  std::string errors() const { return errors_.text(); }
  // How many "log" lines say exactly `line` behind the logger's stamp.
  int infoCount(std::string const& line) const {
    std::istringstream in(info());
    int count = 0;
    for (std::string text; std::getline(in, text);) {
      bool const ends = text.size() > line.size() &&
                        text.compare(text.size() - line.size(), line.size(), line) == 0;
      count += ends && text[text.size() - line.size() - 1] == ' ' ? 1 : 0;
    }
    return count;
  }
  // Whether an "err" line ends with `text` behind the call-site prefix.
  bool hasError(std::string const& text) const { return errors_.has(text); }

 private:
  qor::testing::LogCapture info_{"log"};
  qor::testing::LogCapture errors_{"err"};
};

// The shared records of one server, as a worker hands them to its handlers.
struct HandlerRecords {
  HandlerRecords() {
    context.statusMutex = std::make_shared<std::mutex>();
    context.status = std::make_shared<Status>();
    context.handlerStatusMutex = std::make_shared<std::mutex>();
    context.handlerStatus = std::make_shared<request_handling::RequestHandlerStatus>();
    context.photoAnalysisStatus = std::make_shared<request_handling::PhotoAnalysisStatus>();
  }

  // The handler of the server's row for `type`, made by its factory; a test
  // failure (and null) when no row has one.
  std::unique_ptr<request_handler::IRequestHandler> make(int type) const {
    auto const& tables = request_handler::serverHandlerTables();
    for (auto const* table : {&tables.control, &tables.general}) {
      for (request_handling::HandlerRow const& row : *table) {
        if (row.type == type && row.factory) return row.factory(context);
      }
    }
    ADD_FAILURE() << "no handler for type " << type;
    return nullptr;
  }
  // The same, initialised.
  std::unique_ptr<request_handler::IRequestHandler> ready(int type) const {
    auto handler = make(type);
    if (handler) handler->initialize();
    return handler;
  }

  int status() const {
    std::lock_guard<std::mutex> lock(*context.statusMutex);
    return context.status->status();
  }
  request_handling::RequestHandlerStatus handlerStatus() const {
    std::lock_guard<std::mutex> lock(*context.handlerStatusMutex);
    return *context.handlerStatus;
  }
  template <class Change>
  void changeHandlerStatus(Change change) {
    std::lock_guard<std::mutex> lock(*context.handlerStatusMutex);
    change(*context.handlerStatus);
  }

  request_handling::HandlerContext context;
};

// The response as its expected class; a test failure (and a throw) otherwise.
template <class R>
R const& as(std::unique_ptr<request_handling::BaseResponse> const& response) {
  auto const* typed = dynamic_cast<R const*>(response.get());
  if (typed == nullptr) {
    auto const* error = dynamic_cast<request_handling::ErrorResponse const*>(response.get());
    ADD_FAILURE() << "unexpected response"
                  << (error != nullptr ? " ErrorResponse " + std::to_string(error->errorCode())
                                       : std::string())
                  << (error != nullptr ? "\n" + error->message() : std::string());
    throw std::runtime_error("unexpected response");
  }
  return *typed;
}

// The error code of an ErrorResponse; a test failure otherwise.
inline std::uint32_t errorCodeOf(std::unique_ptr<request_handling::BaseResponse> const& response) {
  return as<request_handling::ErrorResponse>(response).errorCode();
}

using qor::testing::eventually;

// A temporary folder with a fresh engine database, a server database and the
// engine's test plug-in folder; records and handlers over them.
class HandlerEngineTest : public qor::tessiv::testing::QueryTest {
 protected:
  // Every plug-in of handlerSettings() with its version, and the custom taggers.
  static qor::tessiv::testing::PluginVersionList handlerPlugins() {
    qor::tessiv::testing::PluginVersionList plugins = allPlugins();
    plugins.push_back({"UnitTestExtractor", {1, 0}});
    plugins.push_back({"UnitTestTagger", {1, 0}});
    return plugins;
  }
  // The engine's settings: the query settings with the built-in unit-test
  // tagger and extractor.
  qor::tessiv::testing::EngineSettings handlerSettings() const {
    qor::tessiv::testing::EngineSettings s = querySettings();
    s.featureTypes.push_back("UnitTestExtractor");
    s.automatedTaggers.push_back("UnitTestTagger");
    return s;
  }
  // handlerSettings() with the stand-ins of the network plug-ins and of the
  // taggers and extractors beside them in the handlers' fixed sets (the
  // engine's test-plugins/README.md): the update's content plug-ins run at
  // registration, the extended analysis and focus taggers on request. A
  // stand-in's parameters (fixed tags, SKIP_WHILE, FAIL_WHILE, HOLD_WHILE)
  // go into pluginParameters.
  qor::tessiv::testing::EngineSettings standInSettings() const {
    qor::tessiv::testing::EngineSettings s = handlerSettings();
    for (char const* feature : {"SceneEmbeddingExtractor", "ColorHistogramExtractor"}) {
      s.featureTypes.push_back(feature);
    }
    for (char const* tagger :
         {"SceneContentTagger", "AppealTagger", "ColorPaletteTagger", "PictureTraitTagger"}) {
      s.automatedTaggers.push_back(tagger);
    }
    for (char const* tagger :
         {"PortraitTagger", "BlurLevelTagger", "BrightnessTagger", "FocusCheckTagger"}) {
      s.recommendationTaggers.push_back(tagger);
    }
    return s;
  }

  // Starts the engine through its API on `settings` and opens the server
  // database; call it in the child process.
  void startEngine(qor::tessiv::testing::EngineSettings const& settings) {
    auto const started =
        qor::tessiv::api::initialize(qor::tessiv::testing::initializerOf(settings));
    ASSERT_EQ(started->statusCode, 0u) << started->description;
    records.context.database->open();
  }
  void startEngine() { startEngine(handlerSettings()); }
  // Starts the engine on `settings` with the core's test mapper coding the
  // descriptors of `feature`; returns the stem of its code table, whose
  // model is written first.
  std::string startEngineWithMapper(qor::tessiv::testing::EngineSettings settings,
                                    std::string const& feature) {
    std::string const table = "CoreTestMapper_" + feature + "_C32Q2";
    plugins.writeModel(table, "P1");
    settings.mapper = true;
    settings.mappedFeature = feature;
    startEngine(settings);
    return table;
  }
  // Ends the running engine and starts it again on `settings` (a second
  // initialize alone keeps the plug-ins loaded with their old parameters).
  void restartEngine(qor::tessiv::testing::EngineSettings const& settings) {
    ASSERT_EQ(qor::tessiv::api::terminate()->statusCode, 0u);
    startEngine(settings);
  }

  std::string const serverDatabase = folder.file("tessiv_search.db");
  HandlerRecords records = [this] {
    HandlerRecords made;
    made.context.database = std::make_shared<database::Database>(serverDatabase, /*open=*/false);
    std::lock_guard<std::mutex> lock(*made.context.statusMutex);
    made.context.status->setEngineDatabaseFile(database);
    made.context.status->setServerDatabaseFile(serverDatabase);
    return made;
  }();
};

}  // namespace qor::lrplugin::testing
