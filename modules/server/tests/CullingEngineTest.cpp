// The culling helpers over the real engine through its API: content and
// sequence grouping, rejection, selection, and engine clustering. The engine
// is one per process: each test initialises it in a child process, on a
// database filled through the engine's own operations.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LogCapture.hpp"
#include "QueryFixture.hpp"
#include "StoredPhotos.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_helper {
namespace {

namespace fixture = qor::tessiv::testing;
namespace localization = utility::localization;
using model::CullingConfigurationRejections;
using model::CullingConfigurationSmartSelection;
using model::SmartSelectionAmountMode;
using model::SmartSelectionRelevantGroupings;
using Type = CullingSubcollectionType;
using Ids = std::vector<std::int32_t>;

std::string uriOf(std::uint64_t id) { return "file:///p/" + std::to_string(id) + ".jpg"; }

fixture::StoredRegion wholeImageTagged(std::vector<std::pair<std::string, float>> const& tags,
                                       std::string const& tagger = "CoreTestTagger") {
  fixture::StoredRegion region{fixture::wholeImageRegion()};
  for (auto const& [name, confidence] : tags) region.tags.emplace_back(name, confidence, tagger);
  return region;
}

// A photo with custom id `id` whose whole image carries `tags`.
void storeTagged(std::uint64_t id, std::vector<std::pair<std::string, float>> const& tags,
                 std::string const& tagger = "CoreTestTagger") {
  fixture::storePhoto({uriOf(id),
                       id,
                       {wholeImageTagged(tags, tagger)},
                       {{"WholeImageSegmenter", {1, 0}}, {"CoreTestTagger", {3, 4}}}});
}

CullingCluster cluster(Type type, Ids const& photos, CullingCluster::PhotoRegionIds regions = {}) {
  return CullingCluster("c", type, photos, regions, false);
}

class CullingEngineTest : public fixture::QueryTest {
 protected:
  // The query tests' engine without the region taggers.
  fixture::EngineSettings engineSettings() const {
    fixture::EngineSettings s = querySettings();
    s.recommendationTaggers.clear();
    return s;
  }

  // Runs `body` in a child process with the engine initialised.
  void withEngine(std::function<void()> const& body) {
    fixture::inChildProcess([&] {
      auto const status = qor::tessiv::api::initialize(fixture::initializerOf(engineSettings()));
      ASSERT_EQ(status->statusCode, 0U) << status->description;
      body();
    });
  }
};

TEST_F(CullingEngineTest, ContentClustersFollowTheListedNamesByConfidence) {
  withEngine([] {
    storeTagged(1, {{"sky", 0.9F}});
    storeTagged(2, {{"sky", 0.4F}, {"dog", 0.7F}});
    localization::LOCALIZED_ANNOTATIONS["sky"][Language::ENGLISH] = "Sky";
    localization::LOCALIZED_ANNOTATIONS["dog"][Language::ENGLISH] = "Dog";
    std::vector<CullingCluster> clusters;
    clusterPhotosByAnnotation({1, 2}, {uriOf(1), uriOf(2)}, {"sky", "cat", "dog"}, 0,
                              Language::ENGLISH, 7, clusters);
    EXPECT_EQ(clusters, (std::vector<CullingCluster>{
                            CullingCluster("Sky #7", Type::CONTENT, {1, 2}, {}, false),
                            CullingCluster("Dog #7", Type::CONTENT, {2}, {}, false)}));
    clusters.clear();
    clusterPhotosByAnnotation({1, 2}, {uriOf(1), uriOf(2)}, {"sky", "dog"}, 2, Language::ENGLISH, 7,
                              clusters);
    EXPECT_EQ(clusters.size(), 1U) << "the dog cluster is below the minimum size";
    clusters.clear();
    clusterPhotosByAnnotation({}, {}, {"sky"}, 0, Language::ENGLISH, 7, clusters);
    EXPECT_TRUE(clusters.empty());
  });
}

// A tag without a translation (a colour, sharpness or exposure tag) made the
// grouping throw "Missing translation of annotation", so no project could
// group by it; it is named by itself.
TEST_F(CullingEngineTest, AContentClusterOfAnUntranslatedTagIsNamedByTheTag) {
  withEngine([] {
    storeTagged(1, {{"brown", 0.6F}});
    std::vector<CullingCluster> clusters;
    clusterPhotosByAnnotation({1}, {uriOf(1)}, {"brown"}, 0, Language::GERMAN, 7, clusters);
    EXPECT_EQ(
        clusters,
        (std::vector<CullingCluster>{CullingCluster("brown #7", Type::CONTENT, {1}, {}, false)}));
  });
}

// A name listed twice, or two names with one translation, gave two clusters
// of one (type, name), which storing and reading merge into one cluster.
TEST_F(CullingEngineTest, ContentClusterNamesAreUniqueWithinOneCall) {
  withEngine([] {
    storeTagged(1, {{"sky", 0.9F}});
    storeTagged(2, {{"heaven", 0.8F}});
    localization::LOCALIZED_ANNOTATIONS["sky"][Language::ENGLISH] = "Sky";
    localization::LOCALIZED_ANNOTATIONS["heaven"][Language::ENGLISH] = "Sky";
    std::vector<CullingCluster> clusters;
    clusterPhotosByAnnotation({1, 2}, {uriOf(1), uriOf(2)}, {"sky", "heaven", "sky"}, 0,
                              Language::ENGLISH, 7, clusters);
    EXPECT_EQ(clusters, (std::vector<CullingCluster>{
                            CullingCluster("Sky #7", Type::CONTENT, {1}, {}, false),
                            CullingCluster("Sky 1 #7", Type::CONTENT, {2}, {}, false)}));
  });
}

TEST_F(CullingEngineTest, SequencesAreNamedByTheirEarliestPhoto) {
  withEngine([] {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // Three shots from 2023-05-04 10:15:30 in central European summer time.
    std::uint32_t const start = 1683188130;
    std::vector<CullingCluster> clusters;
    clusterPhotosBySequence({4, 5, 6}, {start + 10, start, start + 20}, 30, 0, Language::ENGLISH, 7,
                            clusters);
    std::set<std::string> names;
    for (CullingCluster const& c : clusters) names.insert(c.name());
    EXPECT_EQ(names.count("2023-05-04 10:15:30 - Sequence #7"), 1U)
        << (clusters.empty() ? std::string("no sequence") : clusters.front().name());
    clusters.clear();
    clusterPhotosBySequence({}, {}, 30, 0, Language::ENGLISH, 7, clusters);
    EXPECT_TRUE(clusters.empty());
  });
}

TEST_F(CullingEngineTest, IdsAndUrisConvertBothWays) {
  withEngine([] {
    storeTagged(3, {});
    EXPECT_EQ(customIdsToFileUrisMap({3, 99}),
              (std::map<std::uint64_t, std::string>{{3, uriOf(3)}}));
    EXPECT_EQ(customIdsToFileUrisVector({3, 3}), (std::vector<std::string>{uriOf(3), uriOf(3)}));
    try {
      customIdsToFileUrisVector({3, 99});
      ADD_FAILURE() << "no throw";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(),
                   "Unable to determine fileUri for customId '99'. Image not registered?");
    }
    EXPECT_NE(getEntireImageRegionId(), ~0ULL);
  });
}

CullingConfigurationSmartSelection contentSelection() {
  CullingConfigurationSmartSelection selection;
  selection.setRelevantGroupings(SmartSelectionRelevantGroupings::CONTENT);
  selection.setImageCriteria({"s"});
  selection.setNumImagesPerScene(2);
  return selection;
}

TEST_F(CullingEngineTest, SelectionKeepsTheBestOfEachSceneAndTheEarlierSelection) {
  withEngine([] {
    storeTagged(3, {{"s", 0.9F}});
    storeTagged(5, {{"s", 0.8F}});
    storeTagged(7, {{"s", 0.1F}});
    storeTagged(9, {{"s", 1.0F}});
    std::vector<CullingCluster> const clusters = {cluster(Type::CONTENT, {3, 5, 7, 9}),
                                                  cluster(Type::REJECTED, {9}),
                                                  cluster(Type::SELECTED, {7, 3})};
    fixture::LogCapture engineLog;
    testing::LogCapture log("log");
    EXPECT_EQ(performAutoCullingWithTessivEngine(clusters, contentSelection(), false),
              CullingCluster("Selected", Type::SELECTED, {3, 5, 7}, {}, false));
    EXPECT_EQ(performAutoCullingWithTessivEngine(clusters, contentSelection(), true).photoIds(),
              (Ids{3, 5}));
    EXPECT_NE(log.text().find("CullingHelper: performAutoCullingWithTessivEngine: "
                              "#inputCollections: [1], annotations: [s], "
                              "#inputCollectionsWithRegions: 0, annotationsWithRegions: -"),
              std::string::npos)
        << log.text();
    EXPECT_NE(log.text().find("CullingHelper: performAutoCullingWithTessivEngine: selected 2 "
                              "photos"),
              std::string::npos);

    // Amount mode 0 hands the engine no amount, and its refusal comes back.
    CullingConfigurationSmartSelection noAmount = contentSelection();
    noAmount.setAmountMode(SmartSelectionAmountMode{0});
    try {
      performAutoCullingWithTessivEngine(clusters, noAmount, true);
      ADD_FAILURE() << "no throw";
    } catch (ErrorWithCode const& e) {
      EXPECT_EQ(e.apiFunctionName(), "qor::tessiv::api::performAutoCulling");
      EXPECT_STREQ(e.what(),
                   "RequestHandler: PerformAutoCullingRequest: Either hasNumImagesPerScene or "
                   "hasPercentageOfImagesPerScene must be true, but not both.");
    }
  });
}

// A selection by a score no photo carries ("image_aesthetics" where no
// trained network gives it) kept no photo at all and did not say why.
TEST_F(CullingEngineTest, SelectionGoesWithoutScoresNoPhotoCarriesAndSaysSo) {
  withEngine([] {
    storeTagged(3, {{"s", 0.9F}});
    storeTagged(5, {{"s", 0.8F}});
    storeTagged(7, {{"s", 0.1F}});
    std::string const line =
        "CullingHelper: performAutoCullingWithTessivEngine: no photo carries [image_aesthetics]: "
        "going on without them";
    auto const count = [&](std::string const& text) {
      std::size_t found = 0;
      for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++found;
      return found;
    };
    std::vector<CullingCluster> const scene = {cluster(Type::CONTENT, {3, 5, 7})};
    CullingConfigurationSmartSelection selection = contentSelection();
    selection.setImageCriteria({"image_aesthetics"});
    {
      testing::LogCapture log("log");
      EXPECT_EQ(performAutoCullingWithTessivEngine(scene, selection, true).photoIds().size(), 2U);
      EXPECT_EQ(count(log.text()), 1U) << log.text();
    }
    // Beside a score the photos carry, that one ranks them.
    selection.setImageCriteria({"image_aesthetics", "s", "image_aesthetics"});
    testing::LogCapture log("log");
    Ids selected = performAutoCullingWithTessivEngine(scene, selection, true).photoIds();
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (Ids{3, 5}));
    EXPECT_EQ(count(log.text()), 1U) << log.text();
  });
}

TEST_F(CullingEngineTest, SelectionWithoutScenesSaysSoAndDropsTheEarlierSelection) {
  withEngine([] {
    storeTagged(3, {{"s", 0.9F}});
    CullingConfigurationSmartSelection byDate = contentSelection();
    byDate.setRelevantGroupings(SmartSelectionRelevantGroupings::CAPTURE_DATE);
    testing::LogCapture log("log");
    std::vector<CullingCluster> const clusters = {cluster(Type::CONTENT, {3}),
                                                  cluster(Type::SELECTED, {3})};
    EXPECT_EQ(performAutoCullingWithTessivEngine(clusters, byDate, false),
              CullingCluster("Selected", Type::SELECTED, {}, {}, false));
    EXPECT_NE(log.text().find("CullingHelper: performAutoCullingWithTessivEngine: No input "
                              "collections or annotations available."),
              std::string::npos)
        << log.text();
    // A people cluster's photo without a face region cannot be scored.
    CullingConfigurationSmartSelection people = contentSelection();
    people.setRelevantGroupings(SmartSelectionRelevantGroupings::PEOPLE);
    try {
      performAutoCullingWithTessivEngine({cluster(Type::PEOPLE, {3})}, people, true);
      ADD_FAILURE() << "no throw";
    } catch (std::out_of_range const& e) {
      EXPECT_STREQ(e.what(), "unordered_map::at: key not found");
    }
  });
}

// The rejection reads the stored results of the sharpness, exposure and
// portrait taggers: each rule tests the first tag of its name; a photo listed
// twice is rejected once, in the order of the input.
TEST_F(CullingEngineTest, RejectionReadsTheStoredTaggerResultsOnce) {
  fixture::inChildProcess([&] {
    fixture::EngineSettings s = engineSettings();
    s.recommendationTaggers = {"BlurLevelTagger", "BrightnessTagger", "PortraitTagger"};
    auto const status = qor::tessiv::api::initialize(fixture::initializerOf(s));
    ASSERT_EQ(status->statusCode, 0U) << status->description;
    auto const store = [](std::uint64_t id, std::string const& tagger,
                          std::vector<std::pair<std::string, float>> const& tags) {
      fixture::storePhoto({uriOf(id),
                           id,
                           {wholeImageTagged(tags, tagger)},
                           {{"WholeImageSegmenter", {1, 0}}, {tagger, {1, 0}}}});
    };
    store(1, "BlurLevelTagger", {{"sharpness", 0.5F}});
    store(2, "BlurLevelTagger", {{"sharpness", 0.019F}});
    store(3, "PortraitTagger", {{"all_eyes_closed", 0.0F}});
    store(4, "BrightnessTagger", {{"overexposed", 0.05F}, {"underexposed", 0.3F}});
    store(5, "BrightnessTagger", {{"underexposed", 0.2F}});
    std::vector<std::uint64_t> const ids = {4, 2, 1, 3, 2, 5, 4};
    std::vector<std::string> uris;
    for (std::uint64_t id : ids) uris.push_back(uriOf(id));
    CullingConfigurationRejections all;
    all.setRejectBlurred(true);
    all.setRejectClosedEyes(true);
    all.setRejectBadExposure(true);
    EXPECT_EQ(rejectPhotos(ids, uris, all), (Ids{4, 2, 3}));
    // With every rule off the stored results are still read, in one call
    // for all photos: the engine's log shows one reading of the taggers' tags.
    fixture::LogCapture engineLog;
    EXPECT_TRUE(rejectPhotos(ids, uris, CullingConfigurationRejections()).empty());
    std::string const log = engineLog.text();
    std::string const reading = "FROM annotation_relations WHERE image_id IN";
    auto const first = log.find(reading);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(reading, first + 1), std::string::npos) << log;
  });
}

}  // namespace
}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper

namespace qor::lrplugin::request_handling::request_handler::culling_helper {
namespace {

// A photo with one face of the given size whose identity descriptor is `identity`.
void storeFace(std::uint64_t id, float size, std::vector<float> const& identity) {
  fixture::storePhoto({uriOf(id),
                       id,
                       {{fixture::wholeImageRegion()},
                        {fixture::faceRegion(0, 0.1F, 0.1F, size),
                         {},
                         {qor::tessiv::engine::FeatureResult("FaceIdentityExtractor", identity)}}},
                       {{"WholeImageSegmenter", {1, 0}},
                        {"FaceRegionSegmenter", {1, 0}},
                        {"FaceIdentityExtractor", {1, 0}}}});
}

// Three people: P on photos 1 to 3, Q on 4 and 5, R on 6 to 8, each with
// faces of different sizes; clusters under three photos are dropped.
TEST_F(CullingEngineTest, PeopleClustersAreNumberedAsKeptAndOrderedByFaceArea) {
  withEngine([] {
    std::vector<float> const p = {1, 0, 0, 0};
    std::vector<float> const q = {0, 1, 0, 0};
    std::vector<float> const r = {0, 0, 1, 0};
    storeFace(1, 0.1F, p);
    storeFace(2, 0.05F, p);
    storeFace(3, 0.2F, p);
    storeFace(4, 0.1F, q);
    storeFace(5, 0.1F, q);
    storeFace(6, 0.05F, r);
    storeFace(7, 0.3F, r);
    storeFace(8, 0.1F, r);
    std::vector<CullingCluster> clusters = {CullingCluster("kept", Type::CONTENT, {1}, {}, false)};
    clusterPhotosWithTessivEngine({1, 2, 3, 4, 5, 6, 7, 8}, "FaceRegionSegmenter",
                                  "FaceIdentityExtractor", 0.5F, "Person", Type::PEOPLE, 3, true,
                                  true, 12, clusters);
    ASSERT_EQ(clusters.size(), 3U);
    EXPECT_EQ(clusters[0].name(), "kept");
    std::set<std::string> names;
    std::set<Ids> photos;
    for (std::size_t i = 1; i < clusters.size(); ++i) {
      names.insert(clusters[i].name());
      photos.insert(clusters[i].photoIds());
      EXPECT_EQ(clusters[i].subcollectionType(), Type::PEOPLE);
      EXPECT_EQ(clusters[i].photoRegionIds().size(), clusters[i].photoIds().size());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Person 1 #12", "Person 2 #12"}))
        << "the cluster of two uses up no number";
    EXPECT_EQ(photos, (std::set<Ids>{{3, 1, 2}, {7, 8, 6}})) << "largest face first";
  });
}

}  // namespace
}  // namespace qor::lrplugin::request_handling::request_handler::culling_helper
