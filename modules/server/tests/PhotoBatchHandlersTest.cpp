// The photo batch handlers (registration, completion, update, extended
// analysis), their results, counts and cancellation, the need test and the
// focus-score reset, over the real engine with the stand-ins of the network
// plug-ins on generated photos; every scenario in a child process.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HandlerEngineSupport.hpp"
#include "StoredPhotos.hpp"
#include "qor/lrplugin/database/operations/AddCullingProjectOperation.hpp"
#include "qor/lrplugin/request_handling/MultiplePhotosProcessor.hpp"
#include "qor/lrplugin/request_handling/Worker.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerConsistencyCheck.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerUpdatePhotos.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/AllResponses.hpp"
#include "qor/tessiv/api/data/ApiUtils.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/RawDb.hpp"

namespace qor::lrplugin::testing {
namespace {

namespace api = qor::tessiv::api;
using namespace request_handling;
using qor::tessiv::testing::EngineSettings;
using qor::tessiv::testing::inChildProcess;

using Results = std::vector<PhotoAnalysisResult>;

class PhotoBatchTest : public HandlerEngineTest {
 protected:
  // A generated photo file of the plug-in's photo `id`.
  UninitializedPhoto photo(int id, std::string const& name) {
    std::string const path = folder.file(name);
    if (!std::filesystem::exists(path)) qor::tessiv::testing::writePhoto(path);
    return UninitializedPhoto(id, path);
  }
  std::vector<UninitializedPhoto> photos(std::vector<int> const& ids) {
    std::vector<UninitializedPhoto> made;
    for (int id : ids) made.push_back(photo(id, "p" + std::to_string(id) + ".jpg"));
    return made;
  }

  // A file whose existence switches a stand-in (SKIP_WHILE, FAIL_WHILE,
  // HOLD_WHILE), present from the start.
  std::string switchFile(std::string const& name) {
    std::string const path = folder.file(name);
    std::ofstream(path) << "on";
    return path;
  }
  // The stand-in settings with one parameter of one plug-in set.
  EngineSettings with(std::string const& plugin, std::string const& key,
                      std::string const& value) const {
    EngineSettings s = standInSettings();
    s.pluginParameters[plugin][key] = value;
    return s;
  }

  std::shared_ptr<MultiplePhotosProcessor> processor() const {
    return MultiplePhotosProcessor::getInstance(
        records.context.statusMutex, records.context.status, records.context.handlerStatusMutex,
        records.context.handlerStatus, records.context.photoAnalysisStatus);
  }
  // The handler of `type`, made once and kept: the batch processor lives
  // only while a batch handler holds it.
  request_handler::IRequestHandler& handler(int type) {
    auto& made = handlers_[type];
    if (!made) made = records.ready(type);
    return *made;
  }

  template <class Request>
  void submit(int type, std::vector<UninitializedPhoto> const& batch) {
    Request request;
    request.setPhotos(batch);
    auto const answer = handler(type).handleRequest(request);
    ASSERT_NE(dynamic_cast<OkayResponse const*>(answer.get()), nullptr);
  }
  std::uint32_t processingCount() {
    GetProcessingCountRequest request;
    return as<CountResponse>(handler(30).handleRequest(request)).count();
  }
  Results fetch() {
    GetPhotoAnalysisResultsRequest request;
    return as<PhotoAnalysisResponse>(handler(29).handleRequest(request)).results();
  }
  // Waits until `count` results are in, the count handler says only they
  // are left and the processor is idle, then fetches them in photo-id order.
  Results resultsOf(std::size_t count) {
    EXPECT_TRUE(eventually([&] {
      return records.context.photoAnalysisStatus->getPhotoAnalysisResultsCount() == count &&
             processingCount() == count &&
             processor()->getProcessingStatus() == ProcessingStatus::IDLE;
    })) << processingCount();
    Results results = fetch();
    std::sort(results.begin(), results.end(),
              [](auto const& a, auto const& b) { return a.photoId() < b.photoId(); });
    return results;
  }
  // Registers one photo (a new file `name`) and expects a full success.
  UninitializedPhoto registered(int id, std::string const& name) {
    UninitializedPhoto const made = photo(id, name);
    submit<InitializePhotosRequest>(1, {made});
    EXPECT_EQ(resultsOf(1), (Results{{id, false, 0}}));
    return made;
  }
  // The photo's tag names, by the photo-tag handler.
  std::set<std::string> tagsOf(int id) {
    GetPhotoTagsRequest request;
    request.setPhotoId(id);
    auto const tags = as<KeywordsWithConfidenceResponse>(handler(17).handleRequest(request));
    return {tags.keywords().begin(), tags.keywords().end()};
  }
  std::pair<std::vector<int>, std::vector<int>> registeredPhotos() {
    GetAllInitializedPhotosRequest all;
    auto const response = as<AllInitializedPhotosResponse>(handler(5).handleRequest(all));
    return {response.photoIds(), response.incompletePhotoIds()};
  }
  // Stores photos 1 to `count` as analysed, straight into the engine
  // database ("file:///stored/<id>.jpg", no files behind them).
  void storeAnalysed(int count) {
    for (int id = 1; id <= count; ++id) {
      qor::tessiv::testing::storePhoto({"file:///stored/" + std::to_string(id) + ".jpg",
                                        static_cast<unsigned long long>(id),
                                        {{qor::tessiv::testing::wholeImageRegion()}},
                                        handlerPlugins()});
    }
  }
  // The ids of the photo's regions of `type` in the engine database.
  std::vector<std::string> regionIds(int photoId, int type) const {
    return rows(
        "SELECT r.id FROM regions r JOIN region_relations rr ON rr.region_id = r.id JOIN images i "
        "ON i.id = rr.image_id WHERE i.custom_id = " +
        std::to_string(photoId) + " AND r.region_type = " + std::to_string(type) +
        " ORDER BY r.id");
  }
  std::string regionCount(int photoId) const {
    return value(
        "SELECT count(*) FROM region_relations rr JOIN images i ON i.id = rr.image_id WHERE "
        "i.custom_id = " +
        std::to_string(photoId));
  }
  std::vector<std::string> serverRows(std::string const& sql) const {
    return qor::testing::RawDb(serverDatabase).rows(sql);
  }
  // Project "p" of `photoIds` with one people cluster of each photo and
  // region of `regions` (the region 0: none).
  void cullingProject(std::vector<int> const& photoIds,
                      std::vector<std::pair<int, int>> const& regions) {
    std::vector<model::CullingCluster> clusters;
    for (auto const& [photoId, regionId] : regions) {
      model::CullingCluster::PhotoRegionIds region;
      if (regionId != 0) region[photoId] = regionId;
      clusters.emplace_back("c" + std::to_string(clusters.size()),
                            model::CullingSubcollectionType::PEOPLE, std::vector<int>{photoId},
                            region, false);
    }
    database::OkayResult stored;
    records.context.database->executeOperation(
        database::AddCullingProjectOperation(1, "p", model::CullingConfiguration(), photoIds,
                                             clusters),
        stored);
  }

 private:
  std::map<int, std::unique_ptr<request_handler::IRequestHandler>> handlers_;
};

TEST_F(PhotoBatchTest, ThreePhotosAreRegisteredAndTheirResultsFetchedOnce) {
  inChildProcess([&] {
    startEngine(standInSettings());
    // A negative photo id reaches the engine as a custom id above 2^63 - 1.
    submit<InitializePhotosRequest>(1, photos({3, 1, -2}));
    // Once the batch is done, the count is that of the unfetched results.
    EXPECT_EQ(resultsOf(3), (Results{{-2, false, 0}, {1, false, 0}, {3, false, 0}}));
    EXPECT_EQ(processingCount(), 0u);
    EXPECT_TRUE(fetch().empty());
    EXPECT_EQ(registeredPhotos().first, (std::vector<int>{-2, 1, 3}));
    // The content plug-ins ran at registration.
    EXPECT_EQ(tagsOf(-2), (std::set<std::string>{"landscape", "image_aesthetics", "red",
                                                 "high_contrast", "unittest"}));
  });
}

// A tagger that refuses a photo (code 100) makes its registration partial;
// the engine records the skipping tagger with the photo all the same, so a
// completion finds nothing missing and runs it no more.
TEST_F(PhotoBatchTest, ASkippedTaggerRegistersPartially) {
  inChildProcess([&] {
    std::string const skip = switchFile("skip");
    startEngine(with("SceneContentTagger", "SKIP_WHILE", skip));
    submit<InitializePhotosRequest>(1, photos({4}));
    EXPECT_EQ(resultsOf(1), (Results{{4, true, 0}}));
    EXPECT_EQ(tagsOf(4).count("landscape"), 0u);

    std::filesystem::remove(skip);
    submit<CompletePhotosRequest>(16, photos({4}));
    EXPECT_EQ(resultsOf(1), (Results{{4, false, 0}}));
    EXPECT_EQ(tagsOf(4).count("landscape"), 0u);
  });
}

// One file sent twice in one batch under two ids: the later id took the
// first one's registration away while it was analysed, so one id answered 0
// and the other 103, or both 0 with only the later registered. The first id
// registers the file; the later one gets 113, registered twice at once.
TEST_F(PhotoBatchTest, AFileSentTwiceInOneBatchIsRegisteredUnderItsFirstId) {
  inChildProcess([&] {
    startEngine(standInSettings());
    HandlerLog log;
    submit<InitializePhotosRequest>(
        1, {photo(41, "twice.jpg"), photo(42, "twice.jpg"), photo(43, "other.jpg")});
    EXPECT_EQ(resultsOf(3), (Results{{41, false, 0}, {42, false, 113}, {43, false, 0}}));
    std::vector<int> registeredIds = registeredPhotos().first;
    std::sort(registeredIds.begin(), registeredIds.end());
    EXPECT_EQ(registeredIds, (std::vector<int>{41, 43}));
    EXPECT_TRUE(log.hasError("duplicate photo has been registered in the same time. custom ID: 42"))
        << log.errors();
  });
}

// Completion runs the automated plug-ins a photo has no record of, here a
// tagger configured after the photo was registered.
TEST_F(PhotoBatchTest, CompletionRunsTheTaggersAPhotoLacks) {
  inChildProcess([&] {
    EngineSettings s = standInSettings();
    s.automatedTaggers.erase(
        std::find(s.automatedTaggers.begin(), s.automatedTaggers.end(), "SceneContentTagger"));
    startEngine(s);
    registered(5, "p5.jpg");
    ASSERT_EQ(tagsOf(5).count("landscape"), 0u);

    restartEngine(standInSettings());
    submit<CompletePhotosRequest>(16, photos({5}));
    EXPECT_EQ(resultsOf(1), (Results{{5, false, 0}}));
    EXPECT_EQ(tagsOf(5).count("landscape"), 1u);
  });
}

TEST_F(PhotoBatchTest, APathRegisteredAgainUnderANewIdLosesItsOldRegistrationFirst) {
  inChildProcess([&] {
    startEngine(standInSettings());
    registered(7, "same.jpg");
    cullingProject({7, 9}, {{7, 0}, {9, 0}});
    submit<InitializePhotosRequest>(1, {photo(8, "same.jpg")});
    EXPECT_EQ(resultsOf(1), (Results{{8, false, 0}}));
    EXPECT_EQ(registeredPhotos().first, std::vector<int>{8});
    EXPECT_EQ(serverRows("SELECT photo_id FROM culling_collections_photos_relation"),
              std::vector<std::string>{"9"});
    EXPECT_EQ(serverRows("SELECT photo_id FROM culling_clusters_photos_relation"),
              std::vector<std::string>{"9"});
  });
}

// The update decides by the stored regions: a photo with only its
// whole-image region (carried over from an older release) is analysed in
// full, which runs the face segmenter again.
TEST_F(PhotoBatchTest, AnUpdateOfAPhotoWithOneRegionIsFull) {
  inChildProcess([&] {
    startEngine(standInSettings());
    UninitializedPhoto const one = registered(5, "one.jpg");
    ASSERT_EQ(regionCount(5), "1");

    restartEngine(with("FaceRegionSegmenter", "FACES", "4 0.1 0.1 0.2 0.2"));
    submit<UpdatePhotosRequest>(28, {one});
    EXPECT_EQ(resultsOf(1), (Results{{5, false, 0}}));
    EXPECT_EQ(regionCount(5), "2");
  });
}

// With more regions it re-runs only the fixed content plug-ins: the changed
// tags of the four taggers arrive, the face segmenter does not run.
TEST_F(PhotoBatchTest, AnUpdateOfAPhotoWithMoreRegionsRunsTheFixedSets) {
  inChildProcess([&] {
    EngineSettings s = with("FaceRegionSegmenter", "FACES", "4 0.1 0.1 0.2 0.2");
    startEngine(s);
    UninitializedPhoto const two = registered(6, "two.jpg");
    std::vector<std::string> const faces = regionIds(6, 4);
    ASSERT_EQ(faces.size(), 1u);

    s.pluginParameters["FaceRegionSegmenter"]["FACES"] = "4 0.5 0.5 0.2 0.2;5 0.1 0.6 0.2 0.2";
    for (char const* tagger :
         {"SceneContentTagger", "AppealTagger", "ColorPaletteTagger", "PictureTraitTagger"}) {
      s.pluginParameters[tagger]["TAGS"] = std::string("new_") + tagger + ":0.5";
    }
    restartEngine(s);
    submit<UpdatePhotosRequest>(28, {two});
    EXPECT_EQ(resultsOf(1), (Results{{6, false, 0}}));
    EXPECT_EQ(tagsOf(6), (std::set<std::string>{"new_SceneContentTagger", "new_AppealTagger",
                                                "new_ColorPaletteTagger", "new_PictureTraitTagger",
                                                "unittest"}));
    EXPECT_EQ(regionIds(6, 4), faces);
    EXPECT_EQ(regionCount(6), "2");
  });
}

// The engine reports changed region ids; the culling relation of a region
// that went away is deleted, that of a region with a new id rewritten.
TEST_F(PhotoBatchTest, AnUpdateCarriesRegionIdChangesIntoTheCullingRelations) {
  inChildProcess([&] {
    EngineSettings s = with("FaceRegionSegmenter", "FACES", "4 0.1 0.1 0.2 0.2;5 0.6 0.6 0.2 0.2");
    startEngine(s);
    UninitializedPhoto const faces = registered(11, "faces.jpg");
    std::string const kept = regionIds(11, 4).at(0);
    std::string const lost = regionIds(11, 5).at(0);
    cullingProject({11}, {{11, std::stoi(kept)}, {11, std::stoi(lost)}});

    // Only the first face is found again, moved a little.
    s.pluginParameters["FaceRegionSegmenter"]["FACES"] = "4 0.11 0.1 0.2 0.2";
    restartEngine(s);
    UpdatePhotosRequest request;
    request.setPhotos({faces});
    request.setFullUpdate(true);
    ASSERT_NE(dynamic_cast<OkayResponse const*>(handler(28).handleRequest(request).get()), nullptr);
    EXPECT_EQ(resultsOf(1), (Results{{11, false, 0}}));
    std::vector<std::string> const now = regionIds(11, 4);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now.front(), kept);
    EXPECT_EQ(serverRows("SELECT region_id FROM culling_clusters_photos_relation"),
              std::vector<std::string>{now.front()});
    EXPECT_EQ(serverRows("SELECT count(*) FROM culling_clusters"), std::vector<std::string>{"2"});
  });
}

// A cancel removes the queued batch requests (answered at once with error
// 1) and drops the photos of the running batch that have not started; a
// running extended analysis goes on.
TEST_F(PhotoBatchTest, ACancelDuringABatch) {
  inChildProcess([&] {
    std::string const hold = switchFile("hold");
    startEngine(with("SceneContentTagger", "HOLD_WHILE", hold));
    WorkerResources resources = newWorkerResources(records.context.database);
    resources.photoAnalysisStatus = records.context.photoAnalysisStatus;
    Worker worker(resources, request_handler::serverHandlerTables(), /*control=*/false, 1);
    records.context.cancelInitialization = [&] { worker.cancelInitialization(); };

    std::uint32_t const threads = processor()->getThreadCount();
    std::vector<int> ids;
    for (std::uint32_t i = 0; i < threads + 2; ++i) ids.push_back(100 + static_cast<int>(i));
    submit<InitializePhotosRequest>(1, photos(ids));
    auto queued = std::make_shared<UpdatePhotosRequest>();
    resources.requests->push(queued);
    // Every thread holds a photo in the held tagger.
    ASSERT_TRUE(eventually([&] {
      std::string const held = qor::testing::readFile(hold + ".held");
      return std::count(held.begin(), held.end(), '\n') >= static_cast<std::ptrdiff_t>(threads);
    }));

    CancelInitializationRequest cancel;
    EXPECT_NE(dynamic_cast<OkayResponse const*>(handler(10).handleRequest(cancel).get()), nullptr);
    EXPECT_EQ(resources.requests->size(), 0u);
    auto const answered = resources.responses->take([](auto const& entries) {
      return entries.empty() ? std::optional<std::size_t>() : std::optional<std::size_t>(0);
    });
    ASSERT_NE(answered, nullptr);
    EXPECT_EQ(answered->requestId(), queued->requestId());
    auto const* error = dynamic_cast<ErrorResponse const*>(answered.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), 1u);

    std::filesystem::remove(hold);
    ASSERT_TRUE(eventually([&] { return processor()->getPhotoCount() == 0; }));
    Results const done = fetch();
    EXPECT_LE(done.size(), threads);
    EXPECT_LT(done.size(), ids.size());
    for (PhotoAnalysisResult const& result : done) EXPECT_EQ(result.errorCode(), 0u);
    EXPECT_EQ(registeredPhotos().first.size(), done.size());

    // An extended analysis held the same way is not cancelled.
    std::ofstream(hold) << "on";
    std::vector<UninitializedPhoto> extended;
    for (PhotoAnalysisResult const& result : done) {
      extended.push_back(photo(result.photoId(), "p" + std::to_string(result.photoId()) + ".jpg"));
    }
    EngineSettings s = standInSettings();
    s.pluginParameters["BlurLevelTagger"]["HOLD_WHILE"] = hold;
    restartEngine(s);
    submit<ExtendedAnalysisRequest>(55, extended);
    EXPECT_NE(dynamic_cast<OkayResponse const*>(handler(10).handleRequest(cancel).get()), nullptr);
    std::filesystem::remove(hold);
    EXPECT_EQ(resultsOf(extended.size()).size(), extended.size());
  });
}

TEST_F(PhotoBatchTest, ResetInFocusScoresRemovesTheFocusCheckTaggerResults) {
  inChildProcess([&] {
    startEngine(with("FaceRegionSegmenter", "FACES", "4 0.1 0.1 0.5 0.5"));
    registered(21, "p21.jpg");
    std::string const uri = api::pathToFileUri(folder.file("p21.jpg"));
    auto const computed = api::getRecommendedTags(api::GetRecommendedTagsData(
        {uri}, {}, api::RecommendedTagsMode::CALCULATE_AND_STORE, {"FocusCheckTagger"}));
    ASSERT_EQ(computed->status.statusCode, 0u) << computed->status.description;
    ASSERT_EQ(tagsOf(21).count("face_in_focus_score"), 1u);

    ResetInFocusScoresRequest reset;
    EXPECT_NE(dynamic_cast<OkayResponse const*>(handler(66).handleRequest(reset).get()), nullptr);
    EXPECT_EQ(tagsOf(21).count("face_in_focus_score"), 0u);
    EXPECT_EQ(tagsOf(21).count("landscape"), 1u);
  });
}

// A face's focus state: 2 while the focus tagger has not run, 1 with its
// score once it ran on the sent pixels (only read afterwards, so a failing
// tagger no longer matters), 3 when it ran without scoring that face.
TEST_F(PhotoBatchTest, FaceFocusStatesAndAScoreComputedOnce) {
  inChildProcess([&] {
    EngineSettings settings = with("FaceRegionSegmenter", "FACES", "4 0.1 0.1 0.5 0.5");
    std::string const failing = folder.file("focus-fails");
    settings.pluginParameters["FocusCheckTagger"]["FAIL_WHILE"] = failing;
    startEngine(settings);
    registered(21, "p21.jpg");
    std::string const content = qor::testing::readFile(folder.file("p21.jpg"));
    std::vector<std::uint8_t> const bytes(content.begin(), content.end());
    auto const focus = [&](bool sendPixels) {
      GetPhotoFaceRegionsRequest request;
      request.setPhotoId(21);
      request.setUseImageData(sendPixels);
      if (sendPixels) request.setImageData(bytes);
      auto const faces = as<FaceRegionsResponse>(handler(24).handleRequest(request)).faceRegions();
      EXPECT_EQ(faces.size(), 1u);
      return faces.empty() ? std::make_pair(0, -1.0F)
                           : std::make_pair(int{faces[0].focusStatus()}, faces[0].focusValue());
    };
    EXPECT_EQ(focus(false), std::make_pair(2, 0.0F));
    EXPECT_EQ(focus(true), std::make_pair(1, 0.75F));
    std::ofstream(failing) << "on";
    EXPECT_EQ(focus(true), std::make_pair(1, 0.75F));
    EXPECT_EQ(focus(false), std::make_pair(1, 0.75F));
    std::filesystem::remove(failing);

    settings.pluginParameters["FocusCheckTagger"]["TAGS"] = "eyes_open:0.5";
    restartEngine(settings);
    registered(22, "p22.jpg");
    GetPhotoFaceRegionsRequest request;
    request.setPhotoId(22);
    request.setUseImageData(true);
    request.setImageData(bytes);
    // The switch bites where the tagger does run.
    std::ofstream(failing) << "on";
    EXPECT_NE(errorCodeOf(handler(24).handleRequest(request)), 0u);
    std::filesystem::remove(failing);
    auto const faces = as<FaceRegionsResponse>(handler(24).handleRequest(request)).faceRegions();
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].focusStatus(), 3u);
    EXPECT_EQ(faces[0].focusValue(), 0.0F);
  });
}

// A photo needs the extended analysis while it lacks results of the
// sharpness or the exposure tagger; one with a frontal face while it lacks
// full-size face results.
TEST_F(PhotoBatchTest, GetNeedExtendedAnalysisListsPhotosLackingTheirResults) {
  inChildProcess([&] {
    startEngine(standInSettings());
    submit<InitializePhotosRequest>(1, photos({31, 32, 33, 34}));
    ASSERT_EQ(resultsOf(4).size(), 4u);
    auto const compute = [&](int id, std::vector<std::string> const& taggers) {
      auto const result = api::getRecommendedTags(api::GetRecommendedTagsData(
          std::vector<std::string>{
              api::pathToFileUri(folder.file("p" + std::to_string(id) + ".jpg"))},
          {}, api::RecommendedTagsMode::CALCULATE_AND_STORE, taggers));
      ASSERT_EQ(result->status.statusCode, 0u) << result->status.description;
    };
    compute(32, {"BlurLevelTagger"});
    compute(33, {"BrightnessTagger"});
    compute(34, {"PortraitTagger"});
    // Photo 31 through the extended analysis itself.
    submit<ExtendedAnalysisRequest>(55, photos({31}));
    ASSERT_EQ(resultsOf(1), (Results{{31, false, 0}}));

    GetNeedExtendedAnalysisRequest request;
    request.setPhotoIds({31, 32, 33, 34, 99});
    auto const need = [&] {
      return as<PhotosResponse>(handler(56).handleRequest(request)).photoIds();
    };
    EXPECT_EQ(need(), (std::vector<int>{32, 33, 34}));
    // The frontal face: the extended analysis adds the full-size results.
    submit<ExtendedAnalysisRequest>(55, photos({34}));
    ASSERT_EQ(resultsOf(1), (Results{{34, false, 0}}));
    EXPECT_EQ(need(), (std::vector<int>{32, 33}));
  });
}

// A photo with a frontal face whose sharpness and exposure step failed after
// its face step had stored the full-size results counted as done, and never
// got those tags; it needs the analysis until they are there.
TEST_F(PhotoBatchTest, AFacePhotoWhoseSharpnessStepFailedStillNeedsTheAnalysis) {
  inChildProcess([&] {
    std::string const failing = switchFile("blur-fails");
    startEngine(with("BlurLevelTagger", "FAIL_WHILE", failing));
    UninitializedPhoto const face = registered(35, "p35.jpg");
    auto const portrait = api::getRecommendedTags(api::GetRecommendedTagsData(
        std::vector<std::string>{api::pathToFileUri(face.filePath())}, {},
        api::RecommendedTagsMode::CALCULATE_AND_STORE, {"PortraitTagger"}));
    ASSERT_EQ(portrait->status.statusCode, 0u) << portrait->status.description;
    GetNeedExtendedAnalysisRequest request;
    request.setPhotoIds({35});
    auto const need = [&] {
      return as<PhotosResponse>(handler(56).handleRequest(request)).photoIds();
    };

    submit<ExtendedAnalysisRequest>(55, {face});
    Results const failed = resultsOf(1);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_NE(failed[0].errorCode(), 0u);
    EXPECT_EQ(need(), std::vector<int>{35});

    std::filesystem::remove(failing);
    submit<ExtendedAnalysisRequest>(55, {face});
    EXPECT_EQ(resultsOf(1), (Results{{35, false, 0}}));
    EXPECT_TRUE(need().empty());
    EXPECT_EQ(tagsOf(35).count("sharpness"), 1u);
  });
}

// A batch that starts while the consistency check deregisters photos stops
// the correction; the check answers true, and the photos not reached yet
// stay registered.
TEST_F(PhotoBatchTest, ABatchStartingDuringTheCorrectionStopsIt) {
  inChildProcess([&] {
    startEngine(standInSettings());
    // Enough photos that the correction still runs when the batch arrives on
    // a loaded machine: 200 were all deregistered first in a full suite run.
    storeAnalysed(1000);
    HandlerLog log;
    std::thread batch([&] {
      bool const correcting = eventually([&] {
        return records.handlerStatus().consistencyCheckState() ==
               RequestHandlerStatus::ConsistencyCheckState::CORRECTING;
      });
      EXPECT_TRUE(correcting);
      submit<InitializePhotosRequest>(1, photos({500}));
    });
    ConsistencyCheckRequest check;
    auto const answer = handler(3).handleRequest(check);
    batch.join();
    EXPECT_TRUE(as<FlagResponse>(answer).flag());
    EXPECT_EQ(log.infoCount("RequestHandlerConsistencyCheck: abort consistency correction"), 1);
    std::size_t const left = registeredPhotos().first.size();
    EXPECT_GT(left, 0u);
    EXPECT_EQ(resultsOf(1), (Results{{500, false, 0}}));
  });
}

// A batch accepted while the check reads the engine's photo list stops it
// before it deregisters anything: the check answers false.
TEST_F(PhotoBatchTest, ABatchStartingWhileTheListIsReadStopsTheCheckBeforeAnyRemoval) {
  inChildProcess([&] {
    startEngine(standInSettings());
    storeAnalysed(2);
    HandlerLog log;
    auto const& c = records.context;
    request_handler::RequestHandlerConsistencyCheck check(
        c.statusMutex, c.status, c.handlerStatusMutex, c.handlerStatus, c.database,
        [&](api::GetImagesData const& data) {
          EXPECT_EQ(records.handlerStatus().consistencyCheckState(),
                    RequestHandlerStatus::ConsistencyCheckState::READING);
          submit<InitializePhotosRequest>(1, photos({500}));
          return api::getImages(data);
        });
    check.initialize();
    auto const answer = check.handleRequest(ConsistencyCheckRequest());
    EXPECT_FALSE(as<FlagResponse>(answer).flag());
    EXPECT_EQ(log.infoCount("RequestHandlerConsistencyCheck: abort consistency correction"), 1);
    EXPECT_EQ(records.handlerStatus().consistencyCheckState(),
              RequestHandlerStatus::ConsistencyCheckState::FINISHED);
    EXPECT_EQ(resultsOf(1), (Results{{500, false, 0}}));
    std::vector<int> left = registeredPhotos().first;
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int>{1, 2, 500}));
  });
}

// A check whose reading of the engine's photo list threw stayed READING, so
// every later batch took it for running and asked it to stop.
TEST_F(PhotoBatchTest, ACheckThatThrowsEndsFinishedAndALaterBatchLeavesItAlone) {
  inChildProcess([&] {
    startEngine(standInSettings());
    HandlerLog log;
    auto const& c = records.context;
    request_handler::RequestHandlerConsistencyCheck check(
        c.statusMutex, c.status, c.handlerStatusMutex, c.handlerStatus, c.database,
        [](api::GetImagesData const&) -> std::unique_ptr<api::ImagesResult> {
          throw std::runtime_error("photo list unreadable");
        });
    check.initialize();
    EXPECT_THROW(check.handleRequest(ConsistencyCheckRequest()), std::runtime_error);
    EXPECT_EQ(records.handlerStatus().consistencyCheckState(),
              RequestHandlerStatus::ConsistencyCheckState::FINISHED);
    submit<InitializePhotosRequest>(1, photos({500}));
    EXPECT_EQ(resultsOf(1), (Results{{500, false, 0}}));
    EXPECT_FALSE(records.handlerStatus().abortConsistencyCheck());
    EXPECT_EQ(log.infoCount("MultiplePhotosProcessor: abort consistency check"), 0);
  });
}

}  // namespace
}  // namespace qor::lrplugin::testing
