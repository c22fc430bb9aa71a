// The shared operations that call the engine, over the real engine through
// its API: the engine's test plug-ins, a temporary engine database filled
// through the engine's own operations, a temporary server database. The
// engine is one per process, so each scenario runs in a child process.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CullingPhotosSupport.hpp"
#include "QueryFixture.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::common_requests {
namespace {

namespace api = qor::tessiv::api;
namespace segmentation = qor::algorithms::segmentation;
using database::testing::CullingPhotos;
using qor::tessiv::testing::faceRegion;
using qor::tessiv::testing::inChildProcess;
using qor::tessiv::testing::initializerOf;
using qor::tessiv::testing::storePhoto;
using qor::tessiv::testing::wholeImageRegion;

constexpr unsigned long long kHigh = 1ULL << 32;

class CommonRequestsEngineTest : public qor::tessiv::testing::QueryTest {};

TEST_F(CommonRequestsEngineTest, WithoutAnEngineNothingChanges) {
  inChildProcess([&] {
    CullingPhotos server;
    std::vector<std::string> const before = server.photoIds();
    EXPECT_EQ(deregisterPhotos({1, kHigh + 3}, server.database()), 7u);
    EXPECT_EQ(server.photoIds(), before);
    try {
      getFrontalFaceRegions(1);
      ADD_FAILURE() << "no exception";
    } catch (TessivApiUsageException const& error) {
      EXPECT_EQ(error.statusCode(), 101u);
    }
  });
}

TEST_F(CommonRequestsEngineTest, TheFrontalFacesTheEngineStored) {
  inChildProcess([&] {
    ASSERT_EQ(api::initialize(initializerOf(querySettings()))->statusCode, 0u);
    // Upper-left corners and sizes: centre x 0.7, 0.2 and (in profile) 0.1.
    auto const right = faceRegion(0, 0.6F, 0.1F, 0.2F);
    auto const left = faceRegion(1, 0.1F, 0.5F, 0.2F);
    auto const profile = faceRegion(2, 0.0F, 0.0F, 0.2F, segmentation::FACE_REGION_1);
    storePhoto({"file:///a.jpg",
                kHigh + 7,
                {{wholeImageRegion()}, {right}, {left}, {profile}},
                allPlugins()});
    storePhoto({"file:///b.jpg", 9, {{wholeImageRegion()}}, {{"WholeImageSegmenter", {1, 0}}}});

    std::vector<FaceRegion> const faces = getFrontalFaceRegions(kHigh + 7);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0].first, idOf(left));
    EXPECT_NEAR(faces[0].second.center.x, 0.2F, 1e-6);
    EXPECT_NEAR(faces[0].second.center.y, 0.6F, 1e-6);
    EXPECT_NEAR(faces[0].second.size.width, 0.2F, 1e-6);
    EXPECT_NEAR(faces[0].second.size.height, 0.2F, 1e-6);
    EXPECT_EQ(faces[0].second.angle, 0.0F);
    EXPECT_EQ(faces[1].first, idOf(right));
    EXPECT_NEAR(faces[1].second.center.x, 0.7F, 1e-6);
    // Never analysed by the face segmenter.
    EXPECT_TRUE(getFrontalFaceRegions(9).empty());
  });
}

}  // namespace
}  // namespace qor::lrplugin::request_handling::common_requests
