// The request handlers of photo batches, results and cancel, re-initialisation,
// plug-in removal, the registry, tags, control and update steps, made from the
// server's own table rows and called as a worker calls them. The engine and
// the batch processor are one per process, so every scenario runs in a child
// process.

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "HandlerEngineSupport.hpp"
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerReinitializeApi.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/AllResponses.hpp"

namespace qor::lrplugin::testing {
namespace {

namespace api = qor::tessiv::api;
using namespace request_handling;
using qor::tessiv::testing::inChildProcess;
using qor::tessiv::testing::storePhoto;
using qor::tessiv::testing::tag;
using qor::tessiv::testing::wholeImageRegion;

// A request of every type whose class needs no constructor argument.
std::map<int, std::function<std::shared_ptr<BaseRequest>()>> const& requestMakers() {
  // Built once, on first call, by the immediately invoked lambda. Later calls return the same map,
  // keyed by request type.
  static std::map<int, std::function<std::shared_ptr<BaseRequest>()>> const makers = [] {
    std::map<int, std::function<std::shared_ptr<BaseRequest>()>> made;
// if constexpr drops the assignment for a class that cannot be default-made. Such a type gets no
// entry, and at() on it throws std::out_of_range.
#define QOR_TEST_MAKER_(type, Class, name, priority, parse)              \
  if constexpr (std::is_default_constructible_v<Class>) {                \
    made[type] = [] { return std::shared_ptr<BaseRequest>(new Class); }; \
  }
    // Expands once per listed type.
    QOR_LRPLUGIN_REQUEST_TYPES(QOR_TEST_MAKER_)
#undef QOR_TEST_MAKER_
    return made;
  }();
  return makers;
}

// The handlers that refuse to run before initialize().
std::set<int> const kChecked = {2,  3,  4,  5,  7,  9,  10, 11, 12, 13, 14, 23, 24, 25,
                                26, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 50, 51, 54,
                                57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68};
// Every type whose handler is built here.
std::set<int> const kBuilt = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                              15, 16, 17, 23, 24, 25, 26, 28, 29, 30, 31, 33, 34, 35,
                              36, 37, 38, 39, 40, 41, 50, 51, 52, 53, 54, 55, 56, 57,
                              58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68};

// Every row with a factory in the control and general tables is checked. The built handler's name
// and type must match the row. A request of another class must throw std::bad_cast. Its own class
// must be refused before initialize() exactly when the type is in kChecked. initialize() must then
// return 0.
TEST(RequestHandlersTest, EveryRowNamesItsClassServesItsTypeAndRefusesOtherClasses) {
  inChildProcess([] {
    // The text-prompt handler reads its translator from the program folder.
    ASSERT_EQ(chdir(QOR_PROGRAM_FOLDER), 0);
    HandlerLog log;
    HandlerRecords records;
    // The database points at a path that does not exist, and false is passed to its constructor.
    // The rows' factories take it from the context.
    records.context.database = std::make_shared<database::Database>("/nonexistent/s.db", false);
    // A no-op cancel routine is set because the type-10 handler refuses when the routine is null,
    // as CancelRunsTheWorkersRoutine shows.
    records.context.cancelInitialization = [] {};
    auto const& tables = request_handler::serverHandlerTables();
    std::set<int> built;
    for (auto const* table : {&tables.control, &tables.general}) {
      for (HandlerRow const& row : *table) {
        // Rows without a factory are not built. kBuilt lists the types that are.
        if (!row.factory) continue;
        SCOPED_TRACE(row.className);
        built.insert(row.type);
        auto handler = row.factory(records.context);
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(handler->getName(), row.className);
        EXPECT_EQ(handler->getRequestType(), row.type);
        // Another class: the standard bad cast.
        std::shared_ptr<BaseRequest> const other =
            row.type == 7 ? requestMakers().at(50)() : requestMakers().at(7)();
        EXPECT_THROW(handler->handleRequest(*other), std::bad_cast);
        // Its own class before initialize(): refused only by the checking ones.
        auto const own = requestMakers().at(row.type)();
        // A checked handler must throw std::runtime_error with exactly
        // "<className>::handleRequest: called without initialization". If it returns instead,
        // ADD_FAILURE reports it.
        if (kChecked.count(row.type) != 0) {
          try {
            handler->handleRequest(*own);
            ADD_FAILURE() << "ran uninitialised";
          } catch (std::runtime_error const& error) {
            EXPECT_EQ(std::string(error.what()),
                      row.className + "::handleRequest: called without initialization");
          }
        } else {
          // An unchecked handler must answer, and the response must carry the id of the request it
          // answers.
          auto const response = handler->handleRequest(*own);
          ASSERT_NE(response, nullptr);
          EXPECT_EQ(response->requestId(), own->requestId());
        }
        // initialize() is called only after the pre-initialisation calls, so the refusal above is
        // seen first.
        EXPECT_EQ(handler->initialize(), 0);
      }
    }
    // The sets are compared both ways. A type gained or lost from the tables fails here.
    EXPECT_EQ(built, kBuilt);
  });
}

// Pairs are thread count → limit. 0 gives 6, 1 and 2 give 0, 5 gives 2, 12 gives 5, and from 13 up
// the limit stays at 6.
TEST(RequestHandlersTest, TheReducedThreadLimit) {
  // clang-format off
  std::vector<std::pair<std::uint32_t, std::uint32_t>> const cases = {
    {0, 6}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {12, 5}, {13, 6}, {64, 6}};
  // clang-format on
  for (auto const& [threads, limit] : cases) {
    EXPECT_EQ(request_handler::reducedThreadLimit(threads), limit) << threads;
  }
  EXPECT_EQ(request_handler::batchLimit(false), 0u);
}

// Valid EXIF orientations 1 and 8 map to their engine values. 0 and 9 fall outside the EXIF range
// 1 to 8 and give UNDEFINED. Setting ignore gives UNDEFINED even for the valid 6.
TEST(RequestHandlersTest, TheOrientationHandedToTheEngine) {
  struct Case {
    int exif;
    bool ignore;
    api::ExifOrientation expected;
  };
  for (Case const& c : std::vector<Case>{{0, false, api::ExifOrientation::UNDEFINED},
                                         {1, false, api::ExifOrientation::TOP_LEFT},
                                         {8, false, api::ExifOrientation::LEFT_BOTTOM},
                                         {9, false, api::ExifOrientation::UNDEFINED},
                                         {6, true, api::ExifOrientation::UNDEFINED}}) {
    UninitializedPhoto photo(1, "/p.jpg");
    photo.setExifOrientation(static_cast<std::uint8_t>(c.exif));
    photo.setIgnoreExifOrientation(c.ignore);
    EXPECT_EQ(request_handler::engineOrientation(photo), c.expected) << c.exif;
  }
  // -2 becomes the 64-bit pattern of its two's complement, 0xFFFFFFFFFFFFFFFE.
  EXPECT_EQ(request_handler::customIdOf(-2), 0xFFFFFFFFFFFFFFFEULL);
}

TEST(RequestHandlersTest, ControlRequests) {
  inChildProcess([] {
    HandlerLog log;
    HandlerRecords records;
    GetStatusRequest status;
    // In this file, ready(n) is used for types in kChecked and make(n) for the others.
    auto const statusFrame =
        ResponseWriter::writeResponse(*records.ready(7)->handleRequest(status));
    // The length 3 is passed so that the trailing zero byte stays in the expected string.
    EXPECT_EQ(std::string(statusFrame.begin(), statusFrame.end()), std::string("\x17\x06\x00", 3));

    IsTranslatedRequest translated;
    EXPECT_FALSE(as<FlagResponse>(records.ready(50)->handleRequest(translated)).flag());

    PreventIdleBeginRequest begin;
    PreventIdleEndRequest end;
    auto beginHandler = records.ready(13);
    auto endHandler = records.ready(14);
    // An end without a begin still answers Okay.
    ASSERT_NE(dynamic_cast<OkayResponse const*>(endHandler->handleRequest(end).get()), nullptr);
    // Two begins and one end clear the flag, so it is not a count. The log counts of 1 show that
    // the second begin and the first end log nothing.
    beginHandler->handleRequest(begin);
    beginHandler->handleRequest(begin);
    EXPECT_TRUE(records.handlerStatus().preventIdle());
    endHandler->handleRequest(end);
    EXPECT_FALSE(records.handlerStatus().preventIdle());
    EXPECT_EQ(log.infoCount("RequestHandlerPreventIdleBegin: begin prevent sleep"), 1);
    EXPECT_EQ(log.infoCount("RequestHandlerPreventIdleEnd: end prevent sleep"), 1);

    // Answered first, the status word follows.
    ShutdownRequest shutdown;
    auto const answer = records.make(6)->handleRequest(shutdown);
    EXPECT_NE(dynamic_cast<OkayResponse const*>(answer.get()), nullptr);
    EXPECT_EQ(answer->requestId(), shutdown.requestId());
    EXPECT_EQ(log.infoCount("RequestHandlerShutdown: initiate shutdown"), 1);
    EXPECT_TRUE(eventually([&] { return records.status() == 2; }));
  });
}

TEST(RequestHandlersTest, CancelRunsTheWorkersRoutine) {
  inChildProcess([] {
    HandlerRecords records;
    int calls = 0;
    // The lambda counts calls by reference. One cancel request must run it once.
    records.context.cancelInitialization = [&] { ++calls; };
    CancelInitializationRequest cancel;
    auto const answer = records.ready(10)->handleRequest(cancel);
    EXPECT_NE(dynamic_cast<OkayResponse const*>(answer.get()), nullptr);
    EXPECT_EQ(calls, 1);
    // Without a routine it refuses like an uninitialised handler.
    records.context.cancelInitialization = nullptr;
    EXPECT_THROW(records.ready(10)->handleRequest(cancel), std::runtime_error);
  });
}

// Milliseconds become seconds with three significant digits. 250 gives "0.25" with no trailing
// zero, 1234 gives "1.23", and 0 gives "0".
TEST(RequestHandlersTest, SecondsWithThreeSignificantDigits) {
  using request_handler::RequestHandlerReinitializeApi;
  EXPECT_EQ(RequestHandlerReinitializeApi::secondsText(250), "0.25");
  EXPECT_EQ(RequestHandlerReinitializeApi::secondsText(1234), "1.23");
  EXPECT_EQ(RequestHandlerReinitializeApi::secondsText(0), "0");
  // Only the database file and the log file come from Status. Host, port, automatic updates and
  // both paths are fixed values.
  Status status;
  status.setEngineDatabaseFile("/db/backend.db");
  status.setApiLogFile("/log/tessiv_api");
  api::InitializationData const data = RequestHandlerReinitializeApi::initializationData(status);
  EXPECT_EQ(data.databaseHostAddress, "localhost");
  EXPECT_EQ(data.databaseTcpPort, 65536u);
  EXPECT_EQ(data.databaseName, "/db/backend.db");
  EXPECT_TRUE(data.performAutomaticDatabaseUpdates);
  EXPECT_EQ(data.logFilename, "/log/tessiv_api");
  EXPECT_EQ(data.pluginPath, "./");
  EXPECT_EQ(data.sharedLibrariesPath, "./");
}

class RequestHandlersEngineTest : public HandlerEngineTest {};

TEST_F(RequestHandlersEngineTest, UpdateSteps) {
  inChildProcess([&] {
    // A fresh library: no step recorded.
    db().exec("DELETE FROM database_user_update_info");
    startEngine();
    HandlerLog log;
    // Neither needs initialize().
    auto add = records.make(53);
    auto get = records.make(52);
    GetUpdateStepsRequest list;
    EXPECT_TRUE(as<UpdateStepsResponse>(get->handleRequest(list)).updateSteps().empty());
    // The same step "x" is added twice. Both calls answer Okay and both are logged, but the list
    // below holds it once.
    for (int i = 0; i < 2; ++i) {
      AddUpdateStepRequest step;
      step.setUpdateStep("x");
      EXPECT_NE(dynamic_cast<OkayResponse const*>(add->handleRequest(step).get()), nullptr);
    }
    EXPECT_EQ(log.infoCount("RequestHandlerAddUpdateStep: Add performed update step: \"x\""), 2);
    auto const steps = get->handleRequest(list);
    EXPECT_EQ(as<UpdateStepsResponse>(steps).updateSteps(), std::vector<std::string>{"x"});
    // The length 11 is given so that the zero bytes stay in the expected frame string.
    auto const frame = ResponseWriter::writeResponse(*steps);
    EXPECT_EQ(std::string(frame.begin(), frame.end()),
              std::string("\x17\x16\x01\x00\x00\x00\x01\x00\x00\x00\x78", 11));
  });
}

TEST_F(RequestHandlersEngineTest, RegistryOfAnEmptyEngine) {
  inChildProcess([&] {
    startEngine();
    GetAllInitializedPhotosRequest all;
    auto const response = as<AllInitializedPhotosResponse>(records.ready(5)->handleRequest(all));
    EXPECT_TRUE(response.photoIds().empty());
    EXPECT_TRUE(response.incompletePhotoIds().empty());
    GetAllTagsRequest tags;
    auto const keywords = as<KeywordsResponse>(records.ready(11)->handleRequest(tags));
    EXPECT_TRUE(keywords.keywords().empty());
    EXPECT_TRUE(keywords.counts().empty());
  });
}

// Three photos in file-URI order c, a, b → ids 30, 10, 20; b was analysed
// before the engine recorded the status; every photo carries "unittest".
class RegistryTest : public RequestHandlersEngineTest {
 protected:
  // b is stored first, with id 20 and the before-status analysis state. That makes 20 the only
  // incomplete id.
  void storeThree() {
    auto const unittest = [] { return tag("unittest", 1.0F, "UnitTestTagger"); };
    storePhoto({"file:///p/b.jpg",
                20,
                {{wholeImageRegion(), {unittest(), tag("cat", 0.5F)}}},
                handlerPlugins(),
                {},
                qor::tessiv::utility::ANALYSIS_STATUS_ANALYZED_BEFORE_STATUS});
    storePhoto({"file:///p/a.jpg", 10, {{wholeImageRegion(), {unittest()}}}, handlerPlugins()});
    storePhoto({"file:///p/c.jpg", 30, {{wholeImageRegion(), {unittest()}}}, handlerPlugins()});
  }
  // The ids the type-5 handler reports, in its order.
  std::vector<int> registered() {
    GetAllInitializedPhotosRequest all;
    return as<AllInitializedPhotosResponse>(records.ready(5)->handleRequest(all)).photoIds();
  }
  // The response is returned unconverted, so callers can check its class before as<FlagResponse>.
  std::unique_ptr<BaseResponse> check(std::vector<int> const& ids) {
    ConsistencyCheckRequest request;
    request.setPhotoIds(ids);
    return records.ready(3)->handleRequest(request);
  }
};

TEST_F(RegistryTest, PhotosInFileUriOrderAndTheirTags) {
  inChildProcess([&] {
    startEngine();
    storeThree();
    GetAllInitializedPhotosRequest all;
    auto const photos = as<AllInitializedPhotosResponse>(records.ready(5)->handleRequest(all));
    // The photos were stored in the order b, a, c but come back as 10, 20, 30, following the URIs
    // a, b, c.
    EXPECT_EQ(photos.photoIds(), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(photos.incompletePhotoIds(), std::vector<int>{20});

    GetAllTagsRequest allTags;
    auto const tags = as<KeywordsResponse>(records.ready(11)->handleRequest(allTags));
    // keywords and counts are parallel lists, paired by index.
    std::map<std::string, std::uint32_t> counts;
    for (std::size_t i = 0; i < tags.keywords().size(); ++i) {
      counts[tags.keywords()[i]] = tags.counts()[i];
    }
    EXPECT_EQ(counts["unittest"], 3u);

    GetPhotoTagsRequest photoTags;
    photoTags.setPhotoId(20);
    auto const own = as<KeywordsWithConfidenceResponse>(records.make(17)->handleRequest(photoTags));
    ASSERT_EQ(own.keywords().size(), 2u);
    EXPECT_EQ(std::set<std::string>(own.keywords().begin(), own.keywords().end()),
              (std::set<std::string>{"unittest", "cat"}));
    // The keyword order is not fixed, so each confidence is checked against its own name.
    for (std::size_t i = 0; i < own.keywords().size(); ++i) {
      EXPECT_EQ(own.confidences()[i], own.keywords()[i] == "unittest" ? 1.0F : 0.5F);
    }
    // An unknown photo: the engine's "not registered", as code 103.
    photoTags.setPhotoId(42);
    EXPECT_EQ(errorCodeOf(records.make(17)->handleRequest(photoTags)), 103u);
  });
}

TEST_F(RegistryTest, APhotoWithoutTagsHasTwoEmptyLists) {
  inChildProcess([&] {
    startEngine();
    // The region carries no tags at all.
    storePhoto({"file:///p/bare.jpg", 5, {{wholeImageRegion()}}, handlerPlugins()});
    GetPhotoTagsRequest photoTags;
    photoTags.setPhotoId(5);
    auto const own = as<KeywordsWithConfidenceResponse>(records.make(17)->handleRequest(photoTags));
    EXPECT_TRUE(own.keywords().empty());
    EXPECT_TRUE(own.confidences().empty());
  });
}

// Two taggers of one region give the same name: listed once, with the
// confidence met first.
TEST_F(RegistryTest, ANameGivenTwiceIsListedOnceWithItsFirstConfidence) {
  inChildProcess([&] {
    startEngine();
    storePhoto(
        {"file:///p/twice.jpg",
         6,
         {{wholeImageRegion(),
           {tag("unittest", 1.0F, "UnitTestTagger"), tag("unittest", 0.25F), tag("cat", 0.5F)}}},
         handlerPlugins()});
    GetPhotoTagsRequest photoTags;
    photoTags.setPhotoId(6);
    auto const own = as<KeywordsWithConfidenceResponse>(records.make(17)->handleRequest(photoTags));
    // The engine's own order decides which confidence is met first.
    auto const engine = api::getAnnotations(api::GetAnnotationsData({"file:///p/twice.jpg"}, {}));
    std::vector<std::string> names;
    std::vector<float> firsts;
    // Only the first confidence seen for each name is kept. For this photo, "unittest" (met twice)
    // and "cat" give two names.
    for (auto const& [annotation, tagger, confidence] :
         engine->localizedTaggingResults.at("file:///p/twice.jpg").begin()->second) {
      if (std::find(names.begin(), names.end(), annotation) != names.end()) continue;
      names.push_back(annotation);
      firsts.push_back(confidence);
    }
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(own.keywords(), names);
    EXPECT_EQ(own.confidences(), firsts);
  });
}

TEST_F(RegistryTest, ErrorPhotosCarryCodesOneToThreeOnly) {
  inChildProcess([&] {
    startEngine();
    qor::tessiv::testing::storeErrorPhoto("file:///p/unread.jpg",
                                          qor::tessiv::engine::IMAGE_ERROR_NOT_OPENABLE);
    qor::tessiv::testing::storeErrorPhoto("file:///p/pixels.jpg",
                                          qor::tessiv::engine::IMAGE_ERROR_UNSUPPORTED_PIXEL_TYPE);
    GetErrorPhotosRequest request;
    // The two stored engine errors come back as codes 0 and 1. The multiset ignores the order in
    // which the handler lists them.
    auto const photos = as<ErrorPhotosResponse>(records.ready(4)->handleRequest(request));
    std::multiset<std::uint32_t> codes;
    for (ErrorPhoto const& photo : photos.errorPhotos()) codes.insert(photo.error());
    EXPECT_EQ(codes, (std::multiset<std::uint32_t>{0, 1}));
  });
}

TEST_F(RegistryTest, ConsistencyCheck) {
  inChildProcess([&] {
    startEngine();
    storeThree();
    HandlerLog log;
    // The full list: nothing to do.
    EXPECT_FALSE(as<FlagResponse>(check({10, 20, 30, 20})).flag());
    EXPECT_EQ(log.infoCount("RequestHandlerConsistencyCheck: Nothing to do (3 / 4 photos are "
                            "analyzed)"),
              1);
    // One missing: it is deregistered.
    auto const corrected = check({10, 30});
    ASSERT_NE(dynamic_cast<FlagResponse const*>(corrected.get()), nullptr) << log.errors();
    EXPECT_TRUE(as<FlagResponse>(corrected).flag());
    EXPECT_EQ(registered(), (std::vector<int>{10, 30}));
    EXPECT_EQ(log.infoCount("RequestHandlerConsistencyCheck: done"), 1);
    EXPECT_EQ(records.handlerStatus().consistencyCheckState(),
              RequestHandlerStatus::ConsistencyCheckState::FINISHED);
  });
}

TEST_F(RegistryTest, AStoppingServerStopsTheCorrection) {
  inChildProcess([&] {
    startEngine();
    storeThree();
    {
      // The status is shared through the context, so it is changed only under its mutex.
      std::lock_guard<std::mutex> lock(*records.context.statusMutex);
      records.context.status->setStatus(1);
    }
    // An empty list would deregister all three photos. With status 1 the check still answers true
    // but removes none.
    EXPECT_TRUE(as<FlagResponse>(check({})).flag());
    EXPECT_EQ(registered().size(), 3u);
  });
}

// An earlier batch left the abort flag raised, and every later check
// answered false as if there were nothing to do.
TEST_F(RegistryTest, AnAbortBeforeTheCheckStartsNoLongerStopsIt) {
  inChildProcess([&] {
    startEngine();
    storeThree();
    // The abort flag is raised before the check starts. The check still deregisters 20 and 30.
    records.changeHandlerStatus(
        [](RequestHandlerStatus& status) { status.setAbortConsistencyCheck(true); });
    EXPECT_TRUE(as<FlagResponse>(check({10})).flag());
    EXPECT_EQ(registered(), std::vector<int>{10});
  });
}

TEST_F(RegistryTest, DeregisterPhoto) {
  inChildProcess([&] {
    startEngine();
    storeThree();
    DeregisterPhotoRequest request;
    request.setPhotoId(30);
    // The response echoes the deregistered id, and the registry loses it.
    EXPECT_EQ(as<PhotoDeregisteredResponse>(records.make(8)->handleRequest(request)).photoId(), 30);
    EXPECT_EQ(registered(), (std::vector<int>{10, 20}));
  });
}

// Without the extended-analysis taggers configured the engine refuses to
// read their tags: a failure, which the need test answers as no need.
TEST_F(RequestHandlersEngineTest, AnEngineFailureMeansNoNeedAndUnknownPhotosAreSkipped) {
  inChildProcess([&] {
    startEngine();
    HandlerLog log;
    storePhoto({"file:///p/none.jpg", 1, {{wholeImageRegion()}}, handlerPlugins()});
    GetNeedExtendedAnalysisRequest request;
    // 1 is a stored photo and 77 is unknown.
    request.setPhotoIds({1, 77});
    auto const need = as<PhotosResponse>(records.make(56)->handleRequest(request));
    EXPECT_TRUE(need.photoIds().empty());
    // Only the known photo was asked about.
    EXPECT_NE(log.errors().find("[in RequestHandlerGetNeedExtendedAnalysis::"), std::string::npos)
        << log.errors();
    // find equals rfind when the URI appears exactly once, and also when it is absent. So this
    // allows at most one mention.
    EXPECT_EQ(log.errors().find("file:///p/none.jpg"), log.errors().rfind("file:///p/none.jpg"));
  });
}

TEST_F(RequestHandlersEngineTest, ExtendedAnalysisOfAnUnknownPhoto) {
  inChildProcess([&] {
    startEngine();
    ExtendedAnalysisRequest request;
    request.setPhotos({UninitializedPhoto(99, "/p/unknown.jpg")});
    auto handler = records.make(55);
    // Okay comes back at once. The per-photo result arrives later, so the count is polled.
    EXPECT_NE(dynamic_cast<OkayResponse const*>(handler->handleRequest(request).get()), nullptr);
    ASSERT_TRUE(eventually(
        [&] { return records.context.photoAnalysisStatus->getPhotoAnalysisResultsCount() == 1; }));
    GetPhotoAnalysisResultsRequest results;
    auto const done = as<PhotoAnalysisResponse>(records.make(29)->handleRequest(results));
    // The unknown photo yields one result: not successful, code 103.
    EXPECT_EQ(done.results(),
              std::vector<PhotoAnalysisResult>{PhotoAnalysisResult(99, false, 103)});
    // Reading the results empties them, so a second read returns nothing.
    EXPECT_TRUE(
        as<PhotoAnalysisResponse>(records.make(29)->handleRequest(results)).results().empty());
  });
}

TEST_F(RequestHandlersEngineTest, PluginResultRemoval) {
  inChildProcess([&] {
    startEngine();
    HandlerLog log;
    RemoveFeaturePluginsRequest remove;
    remove.setFeatureTypes({"SceneEmbeddingExtractor"});
    remove.setBitcodeMapperTypes({"LevelHashMapper"});
    EXPECT_NE(dynamic_cast<OkayResponse const*>(records.ready(33)->handleRequest(remove).get()),
              nullptr);
    // Feature types and mapper types are logged as one comma-separated list.
    EXPECT_EQ(
        log.infoCount(
            "RequestHandlerRemoveFeaturePlugins: Remove: SceneEmbeddingExtractor, LevelHashMapper"),
        1);
    RemoveFeaturePluginsRequest nothing;
    // A request with no types still runs.
    records.ready(33)->handleRequest(nothing);
    EXPECT_EQ(log.infoCount("RequestHandlerRemoveFeaturePlugins: Remove: "), 1);
  });
}

// A mapper named by its plug-in name was refused with error 1, and the
// whole request with it; it now loses the codes of every table it fills,
// and its photos count as analysed in part until they are completed.
TEST_F(RequestHandlersEngineTest, AMapperNamedByItsPluginNameLosesItsCodes) {
  inChildProcess([&] {
    // The call returns the name of the mapper's table. One bitcode row is then inserted per image
    // for the whole-image region.
    std::string const table = startEngineWithMapper(handlerSettings(), "FaceIdentityExtractor");
    storePhoto({"file:///p/1.jpg", 1, {{wholeImageRegion()}}, handlerPlugins()});
    db().exec("INSERT INTO " + table + "_bitcodes SELECT id, " + regionIdOf(wholeImageRegion()) +
              ", x'0F' FROM images;");
    auto const removeMappers = [&](std::vector<std::string> const& mappers) {
      RemoveFeaturePluginsRequest remove;
      remove.setBitcodeMapperTypes(mappers);
      return records.ready(33)->handleRequest(remove);
    };
    // A name the identifier check refuses still refuses the request.
    EXPECT_EQ(errorCodeOf(removeMappers({"CoreTestMapper", "Core_Mapper"})), 1u);
    EXPECT_EQ(value("SELECT count(*) FROM " + table + "_bitcodes"), "1");

    EXPECT_NE(dynamic_cast<OkayResponse const*>(removeMappers({"CoreTestMapper"}).get()), nullptr);
    // Removing the valid name deletes the rows, and the photo's analysis_status becomes 2.
    EXPECT_EQ(value("SELECT count(*) FROM " + table + "_bitcodes"), "0");
    EXPECT_EQ(value("SELECT analysis_status FROM images"), "2");
  });
}

TEST_F(RequestHandlersEngineTest, ReinitializationOpensTheServerDatabaseOnlyWhenClosed) {
  inChildProcess([&] {
    HandlerLog log;
    std::vector<std::string> started;
    // Each engine start records the database name it was given, then initializes the engine. A
    // status code of 0 becomes an empty EngineStatus; anything else becomes an unspecified error.
    auto const engine = [&](api::InitializationData const& data) {
      started.push_back(data.databaseName);
      return api::initialize(qor::tessiv::testing::initializerOf(handlerSettings()))->statusCode ==
                     0
                 ? engine::EngineStatus{}
                 : engine::EngineStatus{engine::StatusCodes::UNSPECIFIED_ERROR, "failed"};
    };
    request_handler::RequestHandlerReinitializeApi handler(
        records.context.statusMutex, records.context.status, records.context.handlerStatusMutex,
        records.context.handlerStatus, records.context.database, engine);
    handler.initialize();
    ReinitializeApiRequest request;
    for (int i = 0; i < 2; ++i) {
      EXPECT_NE(dynamic_cast<OkayResponse const*>(handler.handleRequest(request).get()), nullptr);
    }
    // Both requests start the engine with the same database name.
    EXPECT_EQ(started, (std::vector<std::string>{database, database}));
    EXPECT_TRUE(records.context.database->isOpened());
    // The server database is opened once, on the first request. The second finds it already open.
    EXPECT_EQ(log.infoCount("RequestHandlerReinitializeApi: Open Tessiv Search database: \"" +
                            serverDatabase + "\""),
              1);
    EXPECT_EQ(log.infoCount("RequestHandlerReinitializeApi: (Re-)Initialize Tessiv API"), 2);
    EXPECT_NE(log.info().find("RequestHandlerReinitializeApi: Initialize Tessiv API done in "),
              std::string::npos);
    EXPECT_TRUE(records.handlerStatus().isApiInitialized());
  });
}

TEST(RequestHandlersTest, ReinitializationFailuresHaveTheirOwnCodes) {
  inChildProcess([] {
    struct Case {
      std::uint32_t engine;
      std::uint32_t protocol;
      std::string line;
    };
    // clang-format off
    std::vector<Case> const cases = {
      {115, 1,   "Tessiv API error 115 during re-initialization of Tessiv API: Loading of plugins failed: no plug-in"},
      {205, 401, "Tessiv API error 205 during re-initialization of Tessiv API: Database schema invalid"},
      {206, 400, "Tessiv API error 206 during re-initialization of Tessiv API: Database has to be updated."},
      {101, 7,   ""}};
    // clang-format on
    qor::tessiv::testing::TempFolder folder;
    for (Case const& c : cases) {
      HandlerLog log;
      HandlerRecords records;
      // Each case gets a fresh context and a database file in the temporary folder.
      records.context.database =
          std::make_shared<database::Database>(folder.file("tessiv_search.db"), false);
      request_handler::RequestHandlerReinitializeApi handler(
          records.context.statusMutex, records.context.status, records.context.handlerStatusMutex,
          records.context.handlerStatus, records.context.database,
          [&](api::InitializationData const&) {
            return engine::EngineStatus{static_cast<engine::StatusCodes>(c.engine), "no plug-in"};
          });
      handler.initialize();
      ReinitializeApiRequest request;
      EXPECT_EQ(errorCodeOf(handler.handleRequest(request)), c.protocol) << c.engine;
      if (!c.line.empty()) {
        EXPECT_TRUE(log.hasError(c.line)) << log.errors();
      }
      // A failed start never marks the API as initialized.
      EXPECT_FALSE(records.handlerStatus().isApiInitialized());
    }
  });
}

}  // namespace
}  // namespace qor::lrplugin::testing
