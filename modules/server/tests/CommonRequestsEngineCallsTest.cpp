// The shared operations that call the engine, over a stand-in engine: this
// program defines the engine API's deregisterImages and getRegions itself,
// and the linker takes these before the engine library's, so the tests choose
// the engine's answers and see what was asked of it.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CullingPhotosSupport.hpp"
#include "LogCapture.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace {

namespace api = qor::tessiv::api;

// What the stand-in engine answers and what it was asked.
struct StandInEngine {
  // Returned, as a copy, by every deregisterImages call.
  api::StatusResult deregisterAnswer;
  // A copy of each deregister request, in call order, so tests can inspect what was asked after
  // the call returns.
  std::vector<std::unique_ptr<api::DeregisterImagesData>> deregistered;
  // Starts as a result built only from a default status.
  api::RegionsResult regionsAnswer{api::StatusResult()};
  std::vector<std::unique_ptr<api::GetRegionsData>> regionQueries;
};

StandInEngine& engine() {
  static StandInEngine instance;
  return instance;
}

}  // namespace

namespace qor::tessiv::api {

// Each call records a copy of its input and answers a fresh copy of the prepared result.
std::unique_ptr<StatusResult> deregisterImages(DeregisterImagesData const& data) noexcept {
  engine().deregistered.push_back(std::make_unique<DeregisterImagesData>(data));
  return std::make_unique<StatusResult>(engine().deregisterAnswer);
}

std::unique_ptr<RegionsResult> getRegions(GetRegionsData const& data) noexcept {
  engine().regionQueries.push_back(std::make_unique<GetRegionsData>(data));
  return std::make_unique<RegionsResult>(engine().regionsAnswer);
}

}  // namespace qor::tessiv::api

namespace qor::lrplugin::request_handling::common_requests {
namespace {

using database::testing::CullingPhotos;
using qor::lrplugin::testing::LogCapture;
using Regions = api::RegionsResult::SegmenterRegions;

// 2^32: adding it to an id changes only the high 32 bits.
constexpr unsigned long long kHigh = 1ULL << 32;

class DeregisterPhotosTest : public ::testing::Test {
 protected:
  // Assigning a fresh engine drops answers and recorded calls left by earlier tests.
  void SetUp() override { engine() = StandInEngine(); }
  std::vector<unsigned long long> askedToDeregister() const {
    // Exactly one engine call is expected, even for an empty id list.
    EXPECT_EQ(engine().deregistered.size(), 1u);
    // Stops front() from being called on an empty vector once the expectation above has failed.
    if (engine().deregistered.empty()) return {};
    api::DeregisterImagesData const& data = *engine().deregistered.front();
    // Photos are named to the engine only by custom id, never by file or directory.
    EXPECT_TRUE(data.fileUris.empty());
    EXPECT_TRUE(data.directoriesToDeregister.empty());
    return data.customIds;
  }

  CullingPhotos server;
};

TEST_F(DeregisterPhotosTest, SuccessEmptiesBothCullingTablesOfThosePhotos) {
  // The engine gets the custom ids whole; the server database has their low
  // 32 bits, read as signed.
  std::vector<unsigned long long> const ids = {1, kHigh + 3, 0xFFFFFFFFFFFFFFFBULL};
  // Low 32 bits: 1 stays 1, kHigh + 3 becomes 3, and 0xFFFFFFFFFFFFFFFB becomes 0xFFFFFFFB, which
  // is -5 as signed; a return of 0 means success.
  EXPECT_EQ(deregisterPhotos(ids, server.database()), 0u);
  EXPECT_EQ(askedToDeregister(), ids);
  // Only photo 2 is left, in both rows that photoIds reports.
  EXPECT_EQ(server.photoIds(), (std::vector<std::string>{"2", "2"}));
  EXPECT_EQ(qor::testing::RawDb(server.path()).value("SELECT count(*) FROM culling_clusters"), "2");
}

TEST_F(DeregisterPhotosTest, NoPhotosAskTheEngineAndChangeNothing) {
  std::vector<std::string> const before = server.photoIds();
  // An empty list still returns 0 and still makes one engine call, with no ids.
  EXPECT_EQ(deregisterPhotos({}, server.database()), 0u);
  EXPECT_TRUE(askedToDeregister().empty());
  EXPECT_EQ(server.photoIds(), before);
}

TEST_F(DeregisterPhotosTest, AnEngineFailureLeavesTheServerDatabaseAndAnswersItsCode) {
  struct Case {
    std::uint32_t engine;
    std::uint32_t protocol;
    // Two engine codes map to protocol codes without logging; the other three log a line that
    // names the engine code and its description.
    std::string line;  // empty: nothing logged
  };
  // clang-format off
  Case const cases[] = {
      {106, 103, ""},
      {204, 6,   ""},
      {101, 7,   ": API not initialized error in qor::tessiv::api::deregisterImages: code 101: why"},
      {203, 5,   ": Transaction failed in qor::tessiv::api::deregisterImages: code 203: why"},
      {116, 1,   ": Unexpected error in qor::tessiv::api::deregisterImages: code 116: why"},
  };
  // clang-format on
  std::vector<std::string> const before = server.photoIds();
  for (Case const& c : cases) {
    engine().deregisterAnswer = api::StatusResult(static_cast<StatusCodes>(c.engine), "why");
    // A fresh capture per case keeps one case's log lines out of the next case's checks.
    LogCapture log;
    // Streaming the engine code labels any failure with the case that caused it.
    EXPECT_EQ(deregisterPhotos({1, 3}, server.database()), c.protocol) << c.engine;
    EXPECT_EQ(server.photoIds(), before) << c.engine;
    if (c.line.empty()) {
      EXPECT_EQ(log.text(), "") << c.engine;
    } else {
      // The log must name the function that translates engine status codes.
      EXPECT_NE(log.text().find(
                    "[in CommonRequestsderegisterPhotos::translateStatusCodeToErrorResponseCode:"),
                std::string::npos)
          << log.text();
      EXPECT_TRUE(log.has(c.line)) << log.text();
    }
  }
}

TEST_F(DeregisterPhotosTest, ADatabaseFailureAnswersItsTranslatedCode) {
  // The trigger aborts any delete from the relation table, so the database step fails while the
  // engine still returns the default answer set up in SetUp.
  qor::testing::RawDb(server.path())
      .exec(
          "CREATE TRIGGER refuse BEFORE DELETE ON culling_collections_photos_relation BEGIN SELECT "
          "RAISE(ABORT, 'refused'); END;");
  std::vector<std::string> const before = server.photoIds();
  LogCapture log;
  // The failed database step answers protocol code 5 and leaves the photo rows as they were.
  EXPECT_EQ(deregisterPhotos({2}, server.database()), 5u);
  EXPECT_EQ(server.photoIds(), before);
  EXPECT_NE(log.text().find(
                "[in CommonRequestsderegisterPhotos::translateDatabaseErrorToErrorResponseCode:"),
            std::string::npos)
      << log.text();
  // The logged line carries the database operation's name and its code.
  EXPECT_NE(
      log.text().find(": Tessiv Search database returned error in RemovePhotosOperation: code 0: "),
      std::string::npos)
      << log.text();
}

class FrontalFacesTest : public ::testing::Test {
 protected:
  void SetUp() override { engine() = StandInEngine(); }
  // The engine answers with these regions of the one photo.
  static void answer(Regions regions) {
    // Only the third argument is filled: the regions per segmenter name.
    engine().regionsAnswer = api::RegionsResult({}, {}, std::move(regions));
  }
  static std::shared_ptr<api::ImageRegion> face(float centreX, api::FaceType type,
                                                float angle = 0.0F) {
    // Centre y 0.4, width 0.1 and height 0.2 are fixed, so tests vary only centre x, face type and
    // angle.
    return std::make_shared<api::Face>(centreX, 0.4F, 0.1F, 0.2F, angle, type);
  }
};

TEST_F(FrontalFacesTest, FrontalFacesComeByAscendingCentreX) {
  // Of the four faces only the two of FACE_0 type are kept, 11 at x 0.7 and 13 at x 0.2, so 13
  // comes first; 14 has the smallest x but is FACE_2, and the whole-image rectangle is ignored.
  answer(
      {{"FaceRegionSegmenter",
        {{11, face(0.7F, api::FaceType::FACE_0)},
         {12, face(0.1F, api::FaceType::FACE_1)},
         {13, face(0.2F, api::FaceType::FACE_0, 30.0F)},
         {14, face(0.05F, api::FaceType::FACE_2)}}},
       {"WholeImageSegmenter", {{1, std::make_shared<api::Rectangle>(0.0F, 0.0F, 1.0F, 1.0F)}}}});
  // An id above 32 bits checks that the engine receives the whole 64-bit value.
  std::vector<FaceRegion> const faces = getFrontalFaceRegions(kHigh + 7);
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0].first, 13u);
  EXPECT_EQ(faces[0].second.center, cv::Point2f(0.2F, 0.4F));
  EXPECT_EQ(faces[0].second.size, cv::Size2f(0.1F, 0.2F));
  EXPECT_EQ(faces[0].second.angle, 30.0F);
  EXPECT_EQ(faces[1].first, 11u);
  EXPECT_EQ(faces[1].second.center.x, 0.7F);

  // One photo by its whole custom id, without any filter.
  ASSERT_EQ(engine().regionQueries.size(), 1u);
  // The query names only custom ids and leaves every filter list empty.
  api::GetRegionsData const& asked = *engine().regionQueries.front();
  EXPECT_EQ(asked.customIds, std::vector<unsigned long long>{kHigh + 7});
  EXPECT_TRUE(asked.fileUris.empty());
  EXPECT_TRUE(asked.annotations.empty());
  EXPECT_TRUE(asked.segmenterTypes.empty());
  EXPECT_TRUE(asked.regionTypes.empty());
}

TEST_F(FrontalFacesTest, NoFaceSegmenterEntryOrNoFrontalFaceGivesNone) {
  // Four answers that all give none: no regions at all, a face filed under another segmenter, an
  // empty face segmenter entry, and a face segmenter entry holding only a FACE_1 face.
  answer({});
  EXPECT_TRUE(getFrontalFaceRegions(1).empty());
  answer({{"WholeImageSegmenter", {{1, std::make_shared<api::Rectangle>(0.0F, 0.0F, 1.0F, 1.0F)}}},
          {"CoreTestSegmenter", {{2, face(0.3F, api::FaceType::FACE_0)}}}});
  EXPECT_TRUE(getFrontalFaceRegions(1).empty());
  answer({{"FaceRegionSegmenter", {}}});
  EXPECT_TRUE(getFrontalFaceRegions(1).empty());
  answer({{"FaceRegionSegmenter", {{3, face(0.3F, api::FaceType::FACE_1)}}}});
  EXPECT_TRUE(getFrontalFaceRegions(1).empty());
}

TEST_F(FrontalFacesTest, AnEngineFailureIsLoggedAndThrown) {
  // Engine status 106 with a description makes getFrontalFaceRegions throw.
  engine().regionsAnswer =
      api::RegionsResult(api::StatusResult(static_cast<StatusCodes>(106), "not there"));
  LogCapture log;
  try {
    getFrontalFaceRegions(5);
    // Reached only if the call returned instead of throwing.
    ADD_FAILURE() << "no exception";
  } catch (TessivApiUsageException const& error) {
    // The exception carries the engine's code and description unchanged.
    EXPECT_EQ(error.statusCode(), 106u);
    EXPECT_EQ(error.description(), "not there");
  }
  EXPECT_NE(log.text().find("[in CommonRequests::getFrontalFaceRegions:"), std::string::npos);
  EXPECT_TRUE(log.has("handleRequest: error 106 in api::getRegions (customId): not there"))
      << log.text();
}

TEST_F(FrontalFacesTest, ARegionThatIsNoFaceIsLoggedAndThrown) {
  // Both a rectangle and a null pointer in the face segmenter's list throw, even though a valid
  // face comes before them.
  std::shared_ptr<api::ImageRegion> const notFaces[] = {
      std::make_shared<api::Rectangle>(0.1F, 0.1F, 0.2F, 0.2F), nullptr};
  for (auto const& region : notFaces) {
    answer({{"FaceRegionSegmenter", {{1, face(0.3F, api::FaceType::FACE_0)}, {2, region}}}});
    LogCapture log;
    try {
      getFrontalFaceRegions(5);
      ADD_FAILURE() << "no exception";
    } catch (std::runtime_error const& error) {
      EXPECT_STREQ(error.what(),
                   "common_requests::getFrontalFaceRegions(): Conversion of child type of "
                   "qor::tessiv::api::ImageRegion not implemented");
    }
    // The same conversion text is logged as well as thrown.
    EXPECT_TRUE(
        log.has("Conversion of child type of qor::tessiv::api::ImageRegion not implemented"))
        << log.text();
  }
}

}  // namespace
}  // namespace qor::lrplugin::request_handling::common_requests
