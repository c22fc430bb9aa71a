// Dispatch, the guards of each request's row, and the handler's life cycle:
// resources, reset and reinitialisation.

#include <fstream>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskIdReply.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"
#include "qor/tessiv/engine/messages/replies/DistanceLimitReply.hpp"
#include "qor/tessiv/engine/messages/replies/PluginVersionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/TessivInfoReply.hpp"
#include "qor/tessiv/engine/messages/requests/AddUpdateStepRequest.hpp"
#include "qor/tessiv/engine/messages/requests/BackupDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CheckDatabaseIntegrityRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetNumberOfImagesRequiringBitcodeRepairRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetPluginVersionInformationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetTessivInfoRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetUpdateStepsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/InvalidRequest.hpp"
#include "qor/tessiv/engine/messages/requests/LoadResourcesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/OptimizeDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateTaggerRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;

// Fixture over EngineTest whose startFull prepares the plug-in folder before starting, so that
// tests needing every plug-in and tests needing the base set share one setup path.
class RequestHandlerTest : public EngineTest {
 protected:
  // Starts with every plug-in (and the mapper's model in place).
  Handler& startFull(EngineSettings s) {
    // The model must be on disk before start builds the handler, because the plug-ins are loaded
    // during start and the mapper would otherwise have no model to read.
    plugins.writeModel(kCodeTable, "P1");
    return start(s);
  }
};

// A request class the handler's table does not list.
class UnlistedRequest : public Request {};

// Expected prefix of the NOT_IMPLEMENTED description; the handler appends the request's runtime
// type name, so the test compares against this text plus typeid(request).name().
constexpr char kNotImplemented[] =
    "RequestHandler: handle is not implemented for this Request or Request is missing "
    "DEFINE_VISITABLE(): ";

// A request type that is absent from the dispatch table must throw rather than answer with a
// status, and the error text names its dynamic type.
TEST_F(RequestHandlerTest, RequestsWithoutAHandlerThrow116WithTheirTypeName) {
  start(settings());
  UnlistedRequest const request;
  auto const error = thrown([&] { send(request); });
  EXPECT_EQ(error.statusCode(), error_handling::NOT_IMPLEMENTED);
  EXPECT_EQ(error.description(), kNotImplemented + std::string(typeid(request).name()));
}

// Checks the guards in two phases: first with the database disabled, then after reset. Each row
// pairs a request with the exact status code and text it must produce.
TEST_F(RequestHandlerTest, GuardsAnswerWithTheirCodeAndText) {
  struct Case {
    char const* what;
    std::shared_ptr<Request> request;
    Status expected;
  };
  Status const reset{117, "RequestHandler reset. Call reinitialization function first."};
  Status const disabled{201, "RequestHandler: Database disabled!"};

  // The database is switched off but every plug-in is still loaded, so the guard for the disabled
  // database is the only thing that can refuse these requests.
  EngineSettings s = fullSettings();
  s.databaseEnabled = false;
  startFull(s);
  // clang-format off
  std::vector<Case> const whileDisabled = {
      {"optimise",        std::make_shared<OptimizeDatabaseRequest>(),      disabled},
      {"backup",          std::make_shared<BackupDatabaseRequest>("x.db"),  disabled},
      {"integrity",       std::make_shared<CheckDatabaseIntegrityRequest>(), disabled},
      {"update steps",    std::make_shared<GetUpdateStepsRequest>(),        disabled},
      {"add update step", std::make_shared<AddUpdateStepRequest>("s"),      disabled},
      {"information",     std::make_shared<GetTessivInfoRequest>(),         disabled},
      {"update tagger",   std::make_shared<UpdateTaggerRequest>("CoreTestTagger"), disabled},
      {"repair",          std::make_shared<RepairBitcodesRequest>(false),   disabled},
      {"load resources",  std::make_shared<LoadResourcesRequest>(),         {0, "LoadResourcesRequest was successful"}},
      {"invalid",         std::make_shared<InvalidRequest>("bad frame"),    {1, "bad frame"}},
  };
  // clang-format on
  for (Case const& c : whileDisabled) EXPECT_EQ(statusOf(send(*c.request)), c.expected) << c.what;
  // The repair count is not guarded by the disabled database: it answers with a reply holding zero
  // instead of status 201.
  EXPECT_EQ(as<CountReply>(send(GetNumberOfImagesRequiringBitcodeRepairRequest())).count(), 0u);
  // Plug-in version information is also outside the database guard; its five entries are the same
  // plug-ins that startFull loads.
  EXPECT_EQ(
      as<PluginVersionsReply>(send(GetPluginVersionInformationRequest())).pluginVersions().size(),
      5u);

  // After reset, every request in the table below answers 117, which ranks above the database
  // guard. The invalid request is the exception: it still echoes its own text with code 1.
  handler->reset();
  // clang-format off
  std::vector<Case> const whileReset = {
      {"optimise",        std::make_shared<OptimizeDatabaseRequest>(),            reset},
      {"plug-in versions", std::make_shared<GetPluginVersionInformationRequest>(), reset},
      {"load resources",  std::make_shared<LoadResourcesRequest>(),               reset},
      {"task status",     std::make_shared<GetAsyncTaskStatusRequest>(1),         reset},
      {"cancel task",     std::make_shared<CancelAsyncTaskRequest>(1),            reset},
      {"task result",     std::make_shared<GetAsyncTaskResultRequest>(1, engine::AsyncTaskType::REPAIR_BITCODES), reset},
      {"invalid",         std::make_shared<InvalidRequest>("bad frame"),          {1, "bad frame"}},
  };
  // clang-format on
  for (Case const& c : whileReset) EXPECT_EQ(statusOf(send(*c.request)), c.expected) << c.what;
}

// The expected map holds five names with major and minor version pairs, and the reply must equal
// it exactly, order included.
TEST_F(RequestHandlerTest, PluginVersionsListEveryLoadedPluginButTextEncoders) {
  startFull(fullSettings());
  PluginVersionsReply::PluginVersions const expected = {{"CoreTestExtractor", {2, 1}},
                                                        {"CoreTestMapper", {1, 2}},
                                                        {"CoreTestRecommender", {5, 6}},
                                                        {"CoreTestSegmenter", {1, 0}},
                                                        {"CoreTestTagger", {3, 4}}};
  EXPECT_EQ(as<PluginVersionsReply>(send(GetPluginVersionInformationRequest())).pluginVersions(),
            expected);
}

// With lazy resources, loading happens only on LoadResourcesRequest, and a reset followed by
// reinitialisation returns the handler to the not-loaded state.
TEST_F(RequestHandlerTest, LazyResourcesAreLoadedOnRequestAgainAfterEachReinitialisation) {
  EngineSettings s = settings();
  s.lazyResources = true;
  Handler& engine = start(s);
  Status const loaded{0, "LoadResourcesRequest was successful"};
  // Before any load request, the resource check throws RESOURCES_NOT_LOADED with a text pointing
  // to the lazy setting.
  auto const notLoaded = thrown([&] { engine.throwIfResourcesNotLoaded(); });
  EXPECT_EQ(notLoaded.statusCode(), error_handling::RESOURCES_NOT_LOADED);
  EXPECT_EQ(notLoaded.description(),
            "RequestHandler: Resources not loaded! Perform LoadResourcesRequest first "
            "(lazyResourcesCreation is enabled).");
  // Sending the load request twice succeeds both times, so a repeated load is accepted rather than
  // refused.
  EXPECT_EQ(statusOf(send(LoadResourcesRequest())), loaded);
  EXPECT_EQ(statusOf(send(LoadResourcesRequest())), loaded);
  engine.throwIfResourcesNotLoaded();
  // reset and then reinitialize drop the loaded resources, so the check throws again until the
  // next load request.
  engine.reset();
  engine.reinitialize();
  EXPECT_EQ(thrown([&] { engine.throwIfResourcesNotLoaded(); }).statusCode(),
            error_handling::RESOURCES_NOT_LOADED);
  s.lazyResources = false;
  // start builds a new handler; with lazy resources off it loads them during construction, so the
  // check passes at once.
  start(s).throwIfResourcesNotLoaded();
}

// reset and reinitialize must alternate. A handler starts in the reinitialised state, so
// reinitialize must come after a reset, and calling either one twice in a row throws.
TEST_F(RequestHandlerTest, ResetAndReinitialiseRefuseToRunTwice) {
  Handler& engine = startFull(fullSettings());
  auto const notReset = thrown([&] { engine.reinitialize(); });
  EXPECT_EQ(notReset.statusCode(), error_handling::REQUEST_HANDLER_ALREADY_REINITIALIZED);
  EXPECT_EQ(notReset.description(),
            "RequestHandler already reinitialized. Call reset function first.");
  engine.reset();
  auto const again = thrown([&] { engine.reset(); });
  EXPECT_EQ(again.statusCode(), error_handling::REQUEST_HANDLER_RESET);
  EXPECT_EQ(again.description(), "RequestHandler reset. Call reinitialization function first.");
  // Between reset and reinitialize, ordinary requests are refused with code 117 instead of
  // throwing.
  EXPECT_EQ(statusOf(send(OptimizeDatabaseRequest())).first, 117u);
  engine.reinitialize();
  EXPECT_EQ(statusOf(send(OptimizeDatabaseRequest())),
            (Status{0, "OptimizeDatabaseRequest was successful"}));
  // After reinitialisation the extractor's feature type is accepted again, so the plug-ins are
  // back in use.
  engine.checkFeatureTypes({"CoreTestExtractor"});
}

// reinitialize reads the configuration installed at that moment, not the one the handler was built
// with.
TEST_F(RequestHandlerTest, ReinitialisationOpensTheDatabaseConfiguredThen) {
  Handler& engine = start(settings());
  std::string const other = folder.file("other.db");
  ASSERT_EQ(utility::sqliteCreate(other, true), utility::kSqliteCreateDone);
  // One image row marks this database, so an image count of 1 can only come from opening it.
  RawDb(other).exec("INSERT INTO images (file_uri, analysis_status) VALUES ('file:///a', 0)");
  engine.reset();
  EngineSettings s = settings();
  s.databaseName = other;
  // The configuration is replaced while the handler is reset, so the next reinitialize sees the
  // new database name.
  utility::ConfigurationInitializer<api::ApiInitializer>()(initializerOf(s));
  engine.reinitialize();
  EXPECT_EQ(as<TessivInfoReply>(send(GetTessivInfoRequest())).imageCount(), 1u);
  // After the handler has used the new database, it must hold exactly one row in its version
  // table.
  EXPECT_EQ(RawDb(other).value("SELECT count(*) FROM tessiv_version_info"), "1");
}

// Reinitialisation kept the thresholds read when the handler was built, so a
// thresholds file configured since was silently ignored.
TEST_F(RequestHandlerTest, ReinitialisationReadsTheThresholdsConfiguredThen) {
  // Writes a thresholds file in which only the restrictive retrieval limit varies, so the two
  // files differ in that single value.
  auto const thresholdsFile = [&](std::string const& name, std::string const& restrictive) {
    std::string const path = folder.file(name);
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<thresholds xmlns="urn:qor:tessiv:thresholds">
  <retrieval_distance_limits bitcodes="false">
    <distance_limit level="loose">1.0</distance_limit>
    <distance_limit level="default">0.9</distance_limit>
    <distance_limit level="restrictive">)"
                        << restrictive << R"(</distance_limit>
  </retrieval_distance_limits>
</thresholds>
)";
    return path;
  };
  // Asks for the restrictive image-retrieval limit of the extractor with bitcodes off, which is
  // the entry the files set.
  auto const restrictiveLimit = [&] {
    Reply const reply =
        send(GetDistanceLimitRequest("CoreTestExtractor", utility::DistanceLimitLevel::RESTRICTIVE,
                                     false, utility::DistanceLimitApplication::IMAGE_RETRIEVAL));
    return as<DistanceLimitReply>(reply).distanceLimit();
  };
  EngineSettings s = fullSettings();
  s.thresholdsFiles = {{"CoreTestExtractor", thresholdsFile("first.xml", "0.2")}};
  Handler& engine = startFull(s);
  EXPECT_FLOAT_EQ(restrictiveLimit(), 0.2F);
  engine.reset();
  s.thresholdsFiles = {{"CoreTestExtractor", thresholdsFile("second.xml", "0.4")}};
  // The thresholds file is switched while the handler is reset, and the check below expects 0.4
  // rather than the 0.2 read at start.
  utility::ConfigurationInitializer<api::ApiInitializer>()(initializerOf(s));
  engine.reinitialize();
  EXPECT_FLOAT_EQ(restrictiveLimit(), 0.4F);
}

// Task ids are kept per handler life: a task started before reset is unknown after reinitialize.
TEST_F(RequestHandlerTest, TasksOfTheHandlerBeforeAResetAreUnknownAfterIt) {
  Handler& engine = startFull(fullSettings());
  auto const id = as<AsyncTaskIdReply>(send(RepairBitcodesRequest(true))).taskId();
  engine.reset();
  engine.reinitialize();
  // The status request answers code 130, and the text names the unknown id by appending it to the
  // message.
  EXPECT_EQ(statusOf(send(GetAsyncTaskStatusRequest(id))),
            (Status{130, "AsyncTaskMap: Asynchronous task is unknown " + std::to_string(id)}));
}

}  // namespace
}  // namespace qor::tessiv::testing
