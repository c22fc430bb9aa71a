// Regions and descriptors on request, a region drawn by the user, and the
// descriptors of given regions that the drawn faces and the face search use.

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "RegionDescriptors.hpp"
#include "qor/tessiv/engine/messages/replies/DescriptorsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RawRegionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/UnregisteredRegionsReply.hpp"
#include "qor/tessiv/engine/messages/requests/AddRegionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CalculateRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDescriptorsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetEntireImageRegionIdRequest.hpp"
#include "qor/testing/Gate.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using namespace std::chrono_literals;
using engine::ExampleImageList;
using engine::RegisteredImage;
using engine::UnregisteredImage;

// A face's bounding box is its drawn box within a rounding margin.
void expectBox(std::vector<float> const& actual, std::vector<float> const& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-3) << i;
}

class OnRequestTest : public QueryTest {
 protected:
  EngineSettings faceSettings() const {
    EngineSettings s = querySettings();
    s.pluginParameters = {{"FaceRegionSegmenter", {{"FACES", "4 0.25 0.25 0.25 0.25"}}}};
    return s;
  }
  // Photo a (custom id 7) with faces at local indices 0, 1 and 3, each with
  // its face-identity descriptor.
  void storeFaces() {
    std::vector<StoredRegion> regions = {{wholeImageRegion()}};
    for (int index : {0, 1, 3}) {
      float const x = 0.1F * static_cast<float>(index);
      regions.push_back({faceRegion(index, x, 0.1F, 0.1F),
                         {},
                         {engine::FeatureResult("FaceIdentityExtractor", {x, 0.1F, 0.1F, 0.1F})}});
    }
    storePhoto({"file:///a.jpg", 7, regions, allPlugins()});
  }
  // A face the user drew; every stored region has text of its own, so
  // each drawing is put somewhere else.
  static std::shared_ptr<segmentation::ImageRegion> drawnFace(float x = 0.5F) {
    return std::make_shared<segmentation::FaceImageRegion>(
        "FaceRegionSegmenter", 0, 0, segmentation::RegionPoint(x, 0.5F), 0.25F, 0.25F,
        segmentation::FACE_REGION_2);
  }
  // The stored regions of the segmenter, "local index|descriptor table row count".
  std::vector<std::string> storedFaces() const {
    return rows(
        "SELECT region_number, (SELECT count(*) FROM FaceIdentityExtractor_descriptors d WHERE "
        "d.region_id = regions.id) FROM regions JOIN region_relations ON region_id = regions.id "
        "JOIN plugins ON plugins.id = plugin_id WHERE plugin_name = 'FaceRegionSegmenter' ORDER BY "
        "1");
  }

  std::string const photo = writePhoto(folder.file("photo.png"));
};

TEST_F(OnRequestTest, RegionsOfAnUnregisteredPhoto) {
  start(querySettings());
  Reply const all = send(CalculateRegionsRequest(UnregisteredImage(photo), {}));
  auto const& regions = as<UnregisteredRegionsReply>(all).unregisteredRegions();
  EXPECT_EQ(regions.at("WholeImageSegmenter").size(), 1u);
  EXPECT_TRUE(regions.at("FaceRegionSegmenter").empty()) << "found nothing, listed empty";
  // The unknown name is refused before the missing file is read.
  EXPECT_EQ(
      statusOf(send(CalculateRegionsRequest(UnregisteredImage("file:///missing.png"),
                                            {"WholeImageSegmenter", "Elsewhere"}))),
      (Status{122, "RequestHandler: CalculateRegionsRequest: Segmenter type unknown: Elsewhere"}));
}

TEST_F(OnRequestTest, DescriptorsOfRegisteredAndUnregisteredPhotos) {
  start(faceSettings());
  storeFaces();
  storePhoto({"file:///bare.jpg", std::nullopt, {}, allPlugins()});
  ExampleImageList images;
  images.addRegisteredImage(RegisteredImage(std::string("file:///a.jpg")));
  images.addRegisteredImage(RegisteredImage(std::string("file:///bare.jpg")));
  images.addUnregisteredImage(UnregisteredImage(photo));
  Reply const reply = send(GetDescriptorsRequest(std::move(images)));
  auto const& registered = as<DescriptorsReply>(reply).registeredImageExtractorResultAssignments();
  ASSERT_EQ(registered.size(), 2u);
  auto const& [uri, feature, stored] = registered[0];
  EXPECT_EQ(feature, "FaceIdentityExtractor");
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_TRUE(std::get<2>(registered[1]).empty()) << "a photo without regions has an empty map";
  auto const& computed = as<DescriptorsReply>(reply).unregisteredImageExtractorResultAssignments();
  ASSERT_EQ(computed.size(), 1u);
  ASSERT_EQ(std::get<2>(computed[0]).size(), 1u) << "the face segmenter ran first";
  expectBox(std::get<2>(computed[0]).begin()->second, {0.25F, 0.25F, 0.25F, 0.25F});
}

TEST_F(OnRequestTest, AFailedDescriptorReadIsAnError) {
  // The status went unexamined: the failed read answered an empty map.
  start(faceSettings());
  storeFaces();
  db().exec("ALTER TABLE FaceIdentityExtractor_descriptors RENAME TO elsewhere;");
  ExampleImageList images;
  images.addRegisteredImage(RegisteredImage(std::string("file:///a.jpg")));
  Status const status = statusOf(send(GetDescriptorsRequest(std::move(images))));
  EXPECT_EQ(status.first, 203u);
  EXPECT_EQ(
      status.second.rfind("RequestHandler: GetDescriptorsRequest: GetDescriptorOperation: ", 0), 0u)
      << status.second;
}

TEST_F(OnRequestTest, PlugInsRunOnlyWithTheirResourcesLoaded) {
  // Unregistered photos and drawn faces ran plug-ins whose networks a lazy
  // start had not loaded yet.
  EngineSettings lazy = faceSettings();
  lazy.lazyResources = true;
  start(lazy);
  storeFaces();
  Status const notLoaded{127,
                         "RequestHandler: Resources not loaded! Perform LoadResourcesRequest "
                         "first (lazyResourcesCreation is enabled)."};
  ExampleImageList unregistered;
  unregistered.addUnregisteredImage(UnregisteredImage(photo));
  EXPECT_EQ(statusOf(send(GetDescriptorsRequest(std::move(unregistered)))), notLoaded);
  EXPECT_EQ(statusOf(send(AddRegionRequest(RegisteredImage(7ULL), photo, drawnFace()))), notLoaded);
  EXPECT_EQ(storedFaces().size(), 3u) << "nothing written";
  ExampleImageList registered;
  registered.addRegisteredImage(RegisteredImage(std::string("file:///a.jpg")));
  EXPECT_NO_THROW(as<DescriptorsReply>(send(GetDescriptorsRequest(std::move(registered)))));
  EXPECT_EQ(as<RawRegionsReply>(send(AddRegionRequest(RegisteredImage(7ULL), drawnFace())))
                .regions()
                .size(),
            1u)
      << "a face without a photo to analyse runs no plug-in";
}

TEST_F(OnRequestTest, ADrawnRegionTakesTheFirstFreeLocalIndex) {
  start(faceSettings());
  storeFaces();
  Reply const reply = send(AddRegionRequest(RegisteredImage(7ULL), drawnFace()));
  auto const& added = as<RawRegionsReply>(reply).regions();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added.begin()->second->getRegionType(), segmentation::FACE_REGION_2);
  EXPECT_EQ(storedFaces(), (std::vector<std::string>{"0|1", "1|1", "2|0", "3|1"}))
      << "no photo to analyse: no descriptor";
  Reply const described = send(AddRegionRequest(RegisteredImage(7ULL), photo, drawnFace(0.625F)));
  EXPECT_EQ(as<RawRegionsReply>(described).regions().size(), 1u);
  EXPECT_EQ(storedFaces().back(), "4|1") << "described by the face-identity extractor";
  EXPECT_EQ(statusOf(send(AddRegionRequest(RegisteredImage(8ULL), drawnFace()))),
            (Status{106, "Image is not registered: 8"}));
}

TEST_F(OnRequestTest, AFailedWriteOfTheDrawnRegionIsAnError) {
  // Only the number of rows read back told of a failed write.
  start(faceSettings());
  storeFaces();
  ASSERT_EQ(as<RawRegionsReply>(send(AddRegionRequest(RegisteredImage(7ULL), drawnFace())))
                .regions()
                .size(),
            1u);
  // The same box again, now with its descriptor, twice: the second
  // descriptor finds its place taken.
  ASSERT_EQ(as<RawRegionsReply>(send(AddRegionRequest(RegisteredImage(7ULL), photo, drawnFace())))
                .regions()
                .size(),
            1u);
  Status const status = statusOf(send(AddRegionRequest(RegisteredImage(7ULL), photo, drawnFace())));
  EXPECT_EQ(status.first, 203u);
  EXPECT_EQ(status.second.rfind("RequestHandler: AddRegionRequest: AddRegionOperation: ", 0), 0u)
      << status.second;
  EXPECT_EQ(storedFaces(), (std::vector<std::string>{"0|1", "1|1", "2|1", "3|1"}));
}

TEST_F(OnRequestTest, TheSameDrawnShapeOnTwoPhotos) {
  // The shape's row was looked up by the second photo's own local index as
  // well, found nothing, and the drawing failed with 2 (or 203 with a
  // descriptor).
  start(faceSettings());
  storeFaces();
  storePhoto({"file:///b.jpg", 8, {{wholeImageRegion()}}, allPlugins()});
  ASSERT_EQ(as<RawRegionsReply>(send(AddRegionRequest(RegisteredImage(7ULL), drawnFace())))
                .regions()
                .size(),
            1u);
  for (bool const described : {false, true}) {
    SCOPED_TRACE(described ? "with a descriptor" : "without a descriptor");
    Reply const reply = described
                            ? send(AddRegionRequest(RegisteredImage(8ULL), photo, drawnFace()))
                            : send(AddRegionRequest(RegisteredImage(8ULL), drawnFace()));
    ASSERT_EQ(as<RawRegionsReply>(reply).regions().size(), 1u);
    EXPECT_EQ(rows("SELECT count(*), (SELECT count(*) FROM FaceIdentityExtractor_descriptors d "
                   "JOIN images i ON i.id = d.image_id WHERE i.custom_id = 8) FROM "
                   "region_relations rr JOIN images i ON i.id = rr.image_id JOIN plugins p ON "
                   "p.id = rr.plugin_id WHERE i.custom_id = 8 AND p.plugin_name = "
                   "'FaceRegionSegmenter'"),
              (std::vector<std::string>{described ? "1|1" : "1|0"}));
  }
}

TEST_F(OnRequestTest, AFailedReadOfTheTakenIndicesWritesNothing) {
  // A failed read gave local index 0, possibly one already taken.
  start(faceSettings());
  storeFaces();
  db().exec("ALTER TABLE region_relations RENAME TO region_relations_elsewhere;");
  Status const status = statusOf(send(AddRegionRequest(RegisteredImage(7ULL), drawnFace())));
  EXPECT_EQ(status.first, 203u);
  EXPECT_EQ(status.second.rfind("RequestHandler: AddRegionRequest: GetRegionsOperation: ", 0), 0u)
      << status.second;
  db().exec("ALTER TABLE region_relations_elsewhere RENAME TO region_relations;");
  EXPECT_EQ(storedFaces().size(), 3u);
}

TEST_F(OnRequestTest, RegionRequestsWaitBehindAPendingReset) {
  // Both read and wrote without the handler lock, so a reset could drop the
  // pool and the plug-ins under them.
  start(faceSettings());
  storeFaces();
  qor::testing::Gate gate;
  handler->handleAsynchronously(engine::AsyncTaskType::REPAIR_BITCODES,
                                [&](engine::AsyncTask&) -> Reply {
                                  gate.wait();
                                  return nullptr;
                                });
  EXPECT_TRUE(gate.awaitWaiting(1));
  auto reset = std::async(std::launch::async, [&] { handler->reset(); });
  // The reset now waits for the lock: nothing shows it, so a pause gives it
  // the time (a request let in before it would wrongly run).
  std::this_thread::sleep_for(100ms);
  auto entire =
      std::async(std::launch::async, [&] { return send(GetEntireImageRegionIdRequest()); });
  auto add = std::async(std::launch::async,
                        [&] { return send(AddRegionRequest(RegisteredImage(7ULL), drawnFace())); });
  EXPECT_EQ(entire.wait_for(200ms), std::future_status::timeout);
  EXPECT_EQ(add.wait_for(0ms), std::future_status::timeout);
  gate.open();
  reset.get();
  EXPECT_EQ(statusOf(add.get()).first, 117u) << "ran after the reset";
  EXPECT_EQ(statusOf(entire.get()).first, 119u) << "ran after the reset had closed the pool";
  handler->reinitialize();
  EXPECT_EQ(storedFaces().size(), 3u);
}

// An extractor describing every region on the wrapper by its bounding box,
// or misbehaving as told.
class BoxExtractor : public algorithms::fe::FeatureExtractor {
 public:
  BoxExtractor() : FeatureExtractor("BoxExtractor", 1, 0) {}
  void setPluginParameters(algorithms::PluginParameters const&) override {}
  std::vector<algorithms::fe::LocalizedDescriptorResult<float>> compute(
      algorithms::misc::ImageWrapper& image) const override {
    std::vector<algorithms::fe::LocalizedDescriptorResult<float>> results;
    for (auto const& region : image.getImageRegions()) {
      cv::Rect_<float> const box = region->getBoundingRectangle();
      std::vector<float> values = {box.x, box.y, box.width, box.height};
      if (empty) values.clear();
      results.emplace_back(region->getGlobalIndex(), algorithms::fe::Descriptor<float>(values));
    }
    if (dropOne) results.pop_back();
    return results;
  }
  bool empty = false;
  bool dropOne = false;
};

// A segmenter finding the given faces.
class FixedFaces : public algorithms::segmentation::Segmenter {
 public:
  explicit FixedFaces(std::vector<engine::FaceRegion> faces)
      : Segmenter("Faces", 1, 0), faces_(std::move(faces)) {}
  void segment(algorithms::misc::ImageWrapper& image) const override {
    for (auto const& face : faces_) {
      image.addImageRegion(std::make_shared<segmentation::FaceImageRegion>(
          "Faces", face->getLocalIndex(), image.getNextGlobalIndex(), face->getUpperLeft(),
          face->getWidth(), face->getHeight(), face->getRegionType()));
    }
  }

 private:
  std::vector<engine::FaceRegion> faces_;
};

std::shared_ptr<segmentation::FaceImageRegion> box(
    float x, float width, segmentation::RegionType type = segmentation::FACE_REGION_0) {
  return std::make_shared<segmentation::FaceImageRegion>(
      "Given", 0, 0, segmentation::RegionPoint(x, 0.0F), width, 0.5F, type);
}

TEST(RegionDescriptorsTest, GivenRegionsOrTheSegmentedOnesOverlappingThemMost) {
  algorithms::misc::ImageWrapper image(cv::Mat(64, 64, CV_8UC3, cv::Scalar(0, 0, 0)));
  BoxExtractor extractor;
  // Two given regions with the same global index are still told apart.
  auto const plain = engine::_processImageRegions(
      image, {{3, box(0.0F, 0.5F)}, {9, box(0.5F, 0.25F)}}, extractor, nullptr, std::nullopt);
  expectBox(plain.at(3), {0.0F, 0.0F, 0.5F, 0.5F});
  expectBox(plain.at(9), {0.5F, 0.0F, 0.25F, 0.5F});

  // Candidates at overlaps 0.5 and 0.5 (the earlier wins), and one of another kind.
  auto const segmenter = std::make_shared<FixedFaces>(std::vector<engine::FaceRegion>{
      box(0.0F, 0.25F), box(0.125F, 0.25F), box(0.5F, 0.25F, segmentation::FACE_REGION_1)});
  algorithms::misc::ImageWrapper second(cv::Mat(64, 64, CV_8UC3, cv::Scalar(0, 0, 0)));
  auto const picked = engine::_processImageRegions(
      second, {{1, box(0.0F, 0.375F)}, {2, box(0.5F, 0.25F)}, {3, box(0.875F, 0.125F)}}, extractor,
      segmenter, segmentation::FACE_REGION_0);
  expectBox(picked.at(1), {0.0F, 0.0F, 0.25F, 0.5F});     // the earliest of equals
  expectBox(picked.at(2), {0.5F, 0.0F, 0.25F, 0.5F});     // another kind: given
  expectBox(picked.at(3), {0.875F, 0.0F, 0.125F, 0.5F});  // no overlap: given
}

TEST(RegionDescriptorsTest, MissingOrEmptyDescriptorsAre114) {
  BoxExtractor extractor;
  auto const expect114 = [&](std::string const& text) {
    algorithms::misc::ImageWrapper image(cv::Mat(64, 64, CV_8UC3, cv::Scalar(0, 0, 0)));
    try {
      engine::_processImageRegions(image, {{5, box(0.0F, 0.5F)}}, extractor, nullptr, std::nullopt);
      ADD_FAILURE() << "no exception";
    } catch (error_handling::TessivException const& e) {
      EXPECT_EQ(e.statusCode(), 114u);
      EXPECT_EQ(e.description(), text);
    }
  };
  extractor.dropOne = true;
  expect114(
      "RequestHandler: processImageRegions: unable to compute features for unregistered "
      "image regions");
  extractor.dropOne = false;
  extractor.empty = true;
  expect114(
      "RequestHandler: _processImageRegions: unregistered image region does not contain the "
      "relevant features: region id 5");
}

}  // namespace
}  // namespace qor::tessiv::testing
