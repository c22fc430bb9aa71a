// The update of registered photos, and what a write to a photo that went
// away meanwhile leaves behind.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EngineFixture.hpp"
#include "StoredPhotos.hpp"
#include "qor/tessiv/engine/database/operations/CompleteImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateImageOperation.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/RawRegionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/UpdateImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/AddRegionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveFaceRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using engine::RegisteredImage;
using engine::UnregisteredImage;
namespace ops = engine::database::operations;

class UpdateTest : public EngineTest {
 protected:
  EngineSettings faceSettings(std::string const& faces) const {
    EngineSettings s = settings();
    s.segmenters = {"WholeImageSegmenter", "FaceRegionSegmenter"};
    s.featureTypes = {"UnitTestExtractor"};
    s.automatedTaggers = {"UnitTestTagger"};
    s.minimumImageDimension = 50;
    if (!faces.empty()) s.pluginParameters = {{"FaceRegionSegmenter", {{"FACES", faces}}}};
    return s;
  }

  std::string registered(std::string const& name, int width = 300, int height = 200) {
    std::string const uri = writePhoto(folder.file(name), width, height);
    auto const reply = as<ImagesStatusReply>(
        send(RegisterImagesRequest(std::deque<UnregisteredImage>{UnregisteredImage(uri)})));
    EXPECT_EQ(reply.imagesStatus().at(uri).statusCode, 0U);
    return uri;
  }

  UpdateImagesReply const& update(UpdateImagesRequest const& request) {
    reply_ = send(request);
    return as<UpdateImagesReply>(reply_);
  }
  std::string count(std::string const& sql) const { return value("SELECT count(*) " + sql); }

  Reply reply_;
};

TEST_F(UpdateTest, AFullUpdateMapsOldFacesToNewOnesAndKeepsAddedFaces) {
  start(faceSettings("4 0.1 0.1 0.2 0.2;5 0.6 0.6 0.2 0.2"));
  std::string const uri = registered("a.jpg");
  std::string const imageId = value("SELECT id FROM images");
  std::string const secondFace = value("SELECT id FROM regions WHERE region_type = 5");
  RegisteredImage const photo(uri);
  // Only the first face is found again, moved a little.
  start(faceSettings("4 0.11 0.1 0.2 0.2"));
  auto const& reply = update(UpdateImagesRequest(std::deque<RegisteredImage>{photo}));
  EXPECT_EQ(reply.imagesStatus().at(uri).statusCode, 0U)
      << reply.imagesStatus().at(uri).description;
  EXPECT_EQ(value("SELECT id FROM images"), imageId);
  auto const& faces = reply.imagesFaceRegionsMap().at(uri);
  auto const lost = faces.find(std::stoull(secondFace));
  ASSERT_NE(lost, faces.end());
  EXPECT_EQ(lost->second, -1);
  EXPECT_EQ(count("FROM region_relations"), "2");
  EXPECT_EQ(value("SELECT analysis_status FROM images"), "1");
}

// A face the user added (type 6) is found by no segmenter, so a full update,
// which rebuilds the photo's rows, must carry it over with its descriptor
// and code; before the code tables went with it, the face lost its code and
// dropped out of code-based face search.
TEST_F(UpdateTest, AFullUpdateKeepsTheUsersFacesWithTheirDescriptorsAndCodes) {
  plugins.writeModel(kCodeTable, "P1");
  EngineSettings s = faceSettings("4 0.1 0.1 0.2 0.2");
  s.featureTypes.push_back("CoreTestExtractor");
  s.mapper = true;
  start(s);
  std::string const uri = registered("a.jpg");
  auto const drawn = std::make_shared<segmentation::FaceImageRegion>(
      "FaceRegionSegmenter", 0, 0, segmentation::RegionPoint(0.5F, 0.5F), 0.25F, 0.25F,
      segmentation::FACE_REGION_2);
  Reply const added = send(AddRegionRequest(RegisteredImage(uri), drawn));
  ASSERT_EQ(as<RawRegionsReply>(added).regions().size(), 1U);
  std::string const face = std::to_string(as<RawRegionsReply>(added).regions().begin()->first);
  db().exec(
      "INSERT INTO CoreTestExtractor_descriptors (image_id, region_id, feature_data) SELECT "
      "id, " +
      face + ", x'0102' FROM images; INSERT INTO " + std::string(kCodeTable) +
      "_bitcodes (image_id, region_id, bitcode_data) SELECT id, " + face +
      ", x'0304' FROM images;");

  auto const& reply =
      update(UpdateImagesRequest(std::deque<RegisteredImage>{RegisteredImage(uri)}));
  EXPECT_EQ(reply.imagesStatus().at(uri).statusCode, 0U)
      << reply.imagesStatus().at(uri).description;
  EXPECT_EQ(rows("SELECT region_id FROM region_relations JOIN regions ON regions.id = region_id "
                 "WHERE region_type = 6"),
            std::vector<std::string>{face});
  EXPECT_EQ(value("SELECT hex(feature_data) FROM CoreTestExtractor_descriptors WHERE region_id = " +
                  face),
            "0102");
  EXPECT_EQ(value("SELECT hex(bitcode_data) FROM " + std::string(kCodeTable) +
                  "_bitcodes WHERE region_id = " + face),
            "0304");
  EXPECT_EQ(count("FROM region_relations JOIN regions ON regions.id = region_id WHERE "
                  "region_type = 4"),
            "1")
      << "the segmenter's face is found again";
}

// clang-format off
struct RemovalCase {
  std::vector<int> removed;          // local indices of the faces the user removes
  std::vector<std::string> stored;   // local indices of the faces stored after updates
};
// clang-format on

TEST_F(UpdateTest, FacesTheUserRemovedStayRemovedThroughUpdates) {
  EngineSettings const s = faceSettings("4 0.1 0.1 0.2 0.2;4 0.6 0.6 0.2 0.2");
  std::string const faces =
      "FROM region_relations JOIN regions ON regions.id = region_id WHERE region_type = 4";
  for (RemovalCase const& c :
       std::vector<RemovalCase>{{{}, {"0", "1"}}, {{1}, {"0"}}, {{0}, {"1"}}, {{0, 1}, {}}}) {
    SCOPED_TRACE(::testing::PrintToString(c.removed));
    freshDatabase();
    start(s);
    std::string const uri = registered("a.jpg");
    std::vector<unsigned long long> removed;
    for (int index : c.removed) {
      removed.push_back(std::stoull(value("SELECT region_id " + std::string(faces) +
                                          " AND region_number = " + std::to_string(index))));
    }
    if (!removed.empty()) {
      EXPECT_EQ(statusOf(send(RemoveFaceRegionsRequest(RegisteredImage(uri), removed))).first, 0U);
    }
    // The segmenter still finds every face, on each of two updates.
    for (int round = 0; round < 2; ++round) {
      auto const& reply =
          update(UpdateImagesRequest(std::deque<RegisteredImage>{RegisteredImage(uri)}));
      EXPECT_EQ(reply.imagesStatus().at(uri).statusCode, 0U)
          << reply.imagesStatus().at(uri).description;
      EXPECT_EQ(rows("SELECT region_number " + faces + " ORDER BY 1"), c.stored);
    }
  }
}

TEST_F(UpdateTest, APartialUpdateReusesTheStoredRegions) {
  // The built-in test extractor always answers for global index 1, which
  // regions read back from storage never carry: it stays out here.
  EngineSettings s = faceSettings("4 0.1 0.1 0.2 0.2");
  s.featureTypes = {};
  start(s);
  std::string const uri = registered("a.jpg");
  std::vector<std::string> const before = rows("SELECT region_id FROM region_relations ORDER BY 1");
  // The segmenter would now find another face: a partial update runs no segmenter.
  s.pluginParameters = {{"FaceRegionSegmenter", {{"FACES", "4 0.5 0.5 0.2 0.2"}}}};
  start(s);
  UpdateImagesRequest request(std::deque<RegisteredImage>{RegisteredImage(uri)});
  request.setPlugins({}, {"UnitTestTagger"});
  auto const& reply = update(request);
  EXPECT_EQ(reply.imagesStatus().at(uri).statusCode, 0U)
      << reply.imagesStatus().at(uri).description;
  EXPECT_EQ(rows("SELECT region_id FROM region_relations ORDER BY 1"), before);
}

TEST_F(UpdateTest, APhotoNowTooSmallAnswers111AndStaysAnalysed) {
  start(faceSettings(""));
  std::string const uri = registered("a.jpg");
  writePhoto(folder.file("a.jpg"), 30, 30);
  auto const& reply =
      update(UpdateImagesRequest(std::deque<RegisteredImage>{RegisteredImage(uri)}));
  EXPECT_EQ(reply.imagesStatus().at(uri).statusCode, 111U);
  EXPECT_EQ(
      reply.imagesStatus().at(uri).description.rfind("RequestHandler: UpdateImagesRequest: ", 0),
      0U);
  EXPECT_EQ(value("SELECT analysis_status FROM images"), "1");
}

// An update or completion whose photo was deregistered or renamed while it
// was analysed wrote through an id lookup that found nothing: its rows were
// dropped or left without a photo, and it answered success.
TEST_F(UpdateTest, WritesToAPhotoThatIsNoLongerStoredFailAndWriteNothing) {
  start(faceSettings(""));
  registered("a.jpg");
  std::string const relations = count("FROM region_relations");
  engine::RegionFeatures region("WholeImageSegmenter", 1, 0, "x");
  ops::RegionFeaturesMap regions{{1, region}};
  ops::TaggingResultMap tags{{1, {engine::TaggingResult("gone", 1.0F, "UnitTestTagger")}}};
  ops::PluginVersionList const plugins = handler->getPluginInfos({});
  engine::EngineTransaction transaction;
  ops::StatusResult updated;
  transaction(ops::UpdateImageOperation(RegisteredImage("file:///elsewhere.jpg"), {}, plugins, tags,
                                        regions, {}, {}, {}, {}, {}, /*fullUpdate=*/true, {}, {}),
              updated);
  EXPECT_FALSE(updated.status());
  ops::StatusResult completed;
  transaction(
      ops::CompleteImageOperation(RegisteredImage("file:///elsewhere.jpg"), plugins, tags, regions),
      completed);
  EXPECT_FALSE(completed.status());
  EXPECT_EQ(count("FROM region_relations"), relations);
  EXPECT_EQ(count("FROM annotations WHERE annotation = 'gone'"), "0");
}

}  // namespace
}  // namespace qor::tessiv::testing
