// The region queries and the region routines other handlers share.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "RegionRoutines.hpp"
#include "qor/tessiv/engine/messages/replies/IdReply.hpp"
#include "qor/tessiv/engine/messages/replies/RawRegionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegionsIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegionsReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetEntireImageRegionIdRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using engine::RegisteredImage;
using segmentation::RegionType;

// Tests the engine's region queries (regions per photo, region ids per photo, regions by id and
// the whole-image region id) and two shared region routines, using photos that SetUp stores before
// each test. byUri and countsOf let tests compare replies as plain per-segmenter count maps. Query
// tests send requests through the fixture and unwrap the replies with as<> or statusOf. The
// routine tests call the engine functions directly inside an EngineTransaction.
RegisteredImage byUri(std::string const& uri) { return RegisteredImage(uri); }

// segmenter -> number of regions, of one photo of a regions reply.
std::map<std::string, std::size_t> countsOf(RegionsReply::Regions const& regions,
                                            RegisteredImage const& image) {
  std::map<std::string, std::size_t> counts;
  // at() throws when the reply has no entry for the photo, so a missing photo fails the test
  // instead of reading as an empty map. A segmenter that is listed but has no regions still yields
  // 0.
  for (auto const& [segmenter, list] : regions.at(image)) counts[segmenter] = list.size();
  return counts;
}

// Photo a (custom id 7): the whole photo, face 0 (type 4, "dog" and "cat")
// and face 1 (type 6, "dog"). Photo c (custom id 30): processed by both
// segmenters, no face found. Photo d: never processed by the face segmenter.
class RegionQueryTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    start(querySettings());
    storePhoto({"file:///a.jpg",
                7,
                {{wholeImageRegion()},
                 {face0, {tag("dog", 0.5F), tag("cat", 0.5F)}},
                 {face1, {tag("dog", 0.5F)}}},
                allPlugins()});
    storePhoto({"file:///c.jpg", 30, {{wholeImageRegion()}}, allPlugins()});
    // d has no custom id, and its plug-in list names only the whole-image segmenter. So the face
    // segmenter never counts as having run on d, unlike a and c, which get allPlugins().
    storePhoto(
        {"file:///d.jpg", std::nullopt, {{wholeImageRegion()}}, {{"WholeImageSegmenter", {1, 0}}}});
  }

  Reply regions(std::vector<RegisteredImage> const& images, std::vector<std::string> segmenters,
                std::vector<std::string> annotations = {},
                GetRegionsRequest::RegionTypes types = {}) {
    GetRegionsRequest request(images);
    // Each filter is set only when its vector is non-empty, so an empty vector means no filter at
    // all, not a filter that matches nothing.
    if (!segmenters.empty()) request.setSegmenterTypes(std::move(segmenters));
    if (!annotations.empty()) request.setAnnotations(std::move(annotations));
    if (!types.empty()) request.setRegionTypes(std::move(types));
    return send(request);
  }

  // Default member initializers run when the fixture is constructed, before SetUp, so SetUp can
  // already store these regions and tests can compare against their ids.
  SharedRegion const face0 = faceRegion(0, 0.1F, 0.1F, 0.2F, segmentation::FACE_REGION_0);
  SharedRegion const face1 = faceRegion(1, 0.5F, 0.5F, 0.2F, segmentation::FACE_REGION_2);
};

TEST_F(RegionQueryTest, ASegmenterThatFoundNothingIsListedEmptyOneThatNeverRanIsAbsent) {
  std::vector<std::string> const both = {"FaceRegionSegmenter", "WholeImageSegmenter"};
  Reply const reply = regions({byUri("file:///c.jpg"), byUri("file:///d.jpg")}, both);
  auto const& found = as<RegionsReply>(reply).regions();
  // Both segmenters ran on c, so the face segmenter is listed with 0 regions. On d only the
  // whole-image segmenter ran, so it is the only key.
  EXPECT_EQ(
      countsOf(found, byUri("file:///c.jpg")),
      (std::map<std::string, std::size_t>{{"FaceRegionSegmenter", 0}, {"WholeImageSegmenter", 1}}));
  EXPECT_EQ(countsOf(found, byUri("file:///d.jpg")),
            (std::map<std::string, std::size_t>{{"WholeImageSegmenter", 1}}));
  // A photo named only by its custom id gets its empty entries as well.
  Reply const byId = regions({RegisteredImage(30ULL)}, both);
  EXPECT_EQ(
      countsOf(as<RegionsReply>(byId).regions(), RegisteredImage(30ULL)).at("FaceRegionSegmenter"),
      0u);
  // Without a segmenter filter, the face segmenter, which found nothing on c, drops out. The empty
  // entry appears only when the segmenter is named.
  Reply const unfiltered = regions({byUri("file:///c.jpg")}, {});
  EXPECT_EQ(countsOf(as<RegionsReply>(unfiltered).regions(), byUri("file:///c.jpg")),
            (std::map<std::string, std::size_t>{{"WholeImageSegmenter", 1}}));
}

TEST_F(RegionQueryTest, FiltersAndMatchingByCustomId) {
  // Named by custom id and a file URI it does not have: the id decides.
  RegisteredImage const a("file:///elsewhere.jpg", 7);
  // Every listed annotation must be on the region. Face 1 has only dog and the whole-image region
  // has no tags, so both drop out.
  Reply const both = regions({a}, {}, {"dog", "cat"});
  auto const& faces = as<RegionsReply>(both).regions().at(a).at("FaceRegionSegmenter");
  ASSERT_EQ(faces.size(), 1u) << "only face 0 carries both";
  EXPECT_EQ(faces[0].first, idOf(face0));
  // Regions from a plain query are not placed on any image, so they carry no global index. Compare
  // the last test, which passes an image.
  EXPECT_EQ(faces[0].second->getGlobalIndex(), segmentation::NO_REGION_INDEX);
  EXPECT_EQ(faces[0].second->getRegionType(), segmentation::FACE_REGION_0);

  Reply const typed = regions({a}, {"FaceRegionSegmenter"}, {}, {segmentation::FACE_REGION_2});
  auto const& type6 = as<RegionsReply>(typed).regions().at(a).at("FaceRegionSegmenter");
  ASSERT_EQ(type6.size(), 1u);
  EXPECT_EQ(type6[0].first, idOf(face1));

  GetRegionsIdsRequest ids({a, byUri("file:///d.jpg")});
  ids.setAnnotations({"dog"});
  Reply const idReply = send(ids);
  auto const& idLists = as<RegionsIdsReply>(idReply).regions();
  // Unlike the regions query, the id query leaves out a photo with no matching region rather than
  // listing it empty.
  ASSERT_EQ(idLists.size(), 1u) << "d has no region with dog";
  // The order of the ids in the reply is not what is tested, so both lists are sorted before
  // comparing.
  auto sorted = idLists.at(a);
  std::sort(sorted.begin(), sorted.end());
  std::vector<unsigned long long> expected = {idOf(face0), idOf(face1)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
}

TEST_F(RegionQueryTest, AStoredRegionOfAnUnknownTypeFailsTheRequest) {
  // Region type 7 stored beside a readable text.
  engine::UnregisteredImage image("file:///e.jpg");
  engine::database::operations::RegionFeaturesMap features;
  features.emplace(0, engine::RegionFeatures(
                          "FaceRegionSegmenter", 7, 0,
                          segmentation::serializeImageRegion(faceRegion(0, 0.7F, 0.7F, 0.1F))));
  engine::database::operations::StatusResult stored;
  // The photo is written straight through AddImageOperation rather than through a request, so the
  // stored region keeps exactly the type given.
  engine::EngineTransaction()(
      engine::database::operations::AddImageOperation(image, {}, allPlugins(), {}, features, {},
                                                      utility::ANALYSIS_STATUS_ANALYZED),
      stored);
  ASSERT_TRUE(stored.status()) << stored.description();
  // One unreadable region fails the whole request: the status carries the deserializer's message
  // behind the handler's prefix instead of a partial reply.
  Status const status = statusOf(regions({byUri("file:///e.jpg")}, {}));
  EXPECT_EQ(status.first, 124u);
  EXPECT_EQ(status.second.rfind("RequestHandler: segmentation::deserializeImageRegion: ", 0), 0u);
  EXPECT_TRUE(status.second.ends_with("invalid region type.")) << status.second;
}

TEST_F(RegionQueryTest, RegionsByIdAndTheWholeImageRegion) {
  // Id 99999 matches no region and is skipped without an error, leaving only face 1.
  Reply const reply = send(GetRegionsByIdsRequest({idOf(face1), 99999}));
  auto const& found = as<RawRegionsReply>(reply).regions();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found.at(idOf(face1))->getSegmenter(), "FaceRegionSegmenter");

  EXPECT_EQ(as<IdReply>(send(GetEntireImageRegionIdRequest())).id(), idOf(wholeImageRegion()));
  // A second whole-image region makes the lookup ambiguous.
  storePhoto({"file:///f.jpg",
              std::nullopt,
              {{std::make_shared<segmentation::RectangularImageRegion>(
                  "WholeImageSegmenter", 0, 1, segmentation::RegionPoint(0.0F, 0.0F), 0.5F, 1.0F)}},
              allPlugins()});
  EXPECT_EQ(statusOf(send(GetEntireImageRegionIdRequest())),
            (Status{100, "Given segmenter invalid."}));
}

TEST_F(RegionQueryTest, TheWholeImageLookupOnEmptyUnanalysedAndDisabledDatabases) {
  // Each step builds on the last: first an empty database, then one photo stored as not analyzed,
  // then a restart with the database switched off. Each state gives its own status.
  freshDatabase();
  start(querySettings());
  EXPECT_EQ(statusOf(send(GetEntireImageRegionIdRequest())),
            (Status{128, "No images are registered."}));
  storePhoto({"file:///new.jpg",
              std::nullopt,
              {},
              allPlugins(),
              {},
              utility::ANALYSIS_STATUS_NOT_ANALYZED});
  EXPECT_EQ(statusOf(send(GetEntireImageRegionIdRequest())),
            (Status{132, "No images are analyzed."}));
  EngineSettings disabled = querySettings();
  disabled.databaseEnabled = false;
  start(disabled);
  EXPECT_EQ(statusOf(send(GetEntireImageRegionIdRequest())),
            (Status{203, "GetRegionIdsOperation: Default description"}));
}

TEST_F(RegionQueryTest, RegionIdsPerPhotoOfOneSegmenter) {
  engine::EngineTransaction transaction;
  // An empty photo list means every registered photo, and only photos with regions of the named
  // segmenter appear. So a alone is returned, with its two faces.
  auto const all = engine::_getRegisteredImageRegionIds({}, "FaceRegionSegmenter", transaction);
  ASSERT_EQ(all.size(), 1u) << "only a has faces";
  EXPECT_EQ(all.begin()->first.fileUri(), "file:///a.jpg");
  EXPECT_EQ(all.begin()->second.size(), 2u);

  auto const listed = engine::_getRegisteredImageRegionIds(
      {byUri("file:///d.jpg"), RegisteredImage(7ULL), byUri("file:///d.jpg")},
      "FaceRegionSegmenter", transaction);
  // The duplicate d collapses into one key, and d is listed with an empty list although the face
  // segmenter never ran on it.
  EXPECT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed.at(byUri("file:///d.jpg")).empty());
  EXPECT_EQ(listed.at(RegisteredImage(7ULL)).size(), 2u);
}

TEST_F(RegionQueryTest, RegionsPlacedOnAnImageGetConsecutiveIndices) {
  engine::EngineTransaction transaction;
  algorithms::misc::ImageWrapper image(cv::Mat(8, 8, CV_8UC3, cv::Scalar(0, 0, 0)));
  // Given an image wrapper, the routine also places each region on it. The regions get consecutive
  // global indices and stay on the wrapper under the segmenter's name.
  auto const placed = engine::_getRegisteredRegions(
      RegisteredImage(7ULL), {}, {"FaceRegionSegmenter"}, {}, transaction, &image);
  auto const& faces = placed.at("FaceRegionSegmenter");
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[1].second->getGlobalIndex(), faces[0].second->getGlobalIndex() + 1);
  EXPECT_EQ(image.getImageRegions("FaceRegionSegmenter").size(), 2u);
}

}  // namespace
}  // namespace qor::tessiv::testing
