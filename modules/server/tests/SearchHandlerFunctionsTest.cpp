// The pure parts of the handlers of face regions and drawing, the searches,
// the duplicate tasks, timestamp clusters and distance limits: tables of
// cases, no engine.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "HandlerEngineSupport.hpp"
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerClusterTimestamps.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerDrawPhotoFaceRegions.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetAsyncTaskStatus.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetDistanceLimits.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotoFaceRegions.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosByFacePhotoData.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetSimilarPhotos.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/DistanceLimitsResponse.hpp"

namespace qor::lrplugin::testing {
namespace {

namespace api = qor::tessiv::api;
using namespace request_handling;
using namespace request_handling::request_handler;

// Encodes a uniform three-channel image as JPEG bytes in memory; cv::Mat takes rows (height)
// before columns (width), so jpegOf(3000, 4000) is a portrait.
std::vector<unsigned char> jpegOf(int width, int height) {
  cv::Mat const pixels(height, width, CV_8UC3, cv::Scalar(40, 120, 200));
  std::vector<unsigned char> bytes;
  cv::imencode(".jpg", pixels, bytes);
  return bytes;
}

TEST(SearchHandlerFunctionsTest, ResizeImageDataNeverEnlargesAndFallsBackToTheBytesSent) {
  // HandlerLog collects what the code under test logs, so the error for the undecodable bytes can
  // be checked at the end.
  HandlerLog log;
  std::vector<unsigned char> const portrait = jpegOf(3000, 4000);
  // The target bounds the longer side and keeps the aspect ratio: the 3000 x 4000 portrait scales
  // by 1000/4000 = 0.25 to 750 x 1000, and the 400 x 300 landscape by 200/400 to 200 x 150.
  cv::Mat const resized = cv::imdecode(_resizeImageData(portrait, 1000), cv::IMREAD_COLOR);
  EXPECT_EQ(resized.cols, 750);
  EXPECT_EQ(resized.rows, 1000);
  cv::Mat const landscape = cv::imdecode(_resizeImageData(jpegOf(400, 300), 200), cv::IMREAD_COLOR);
  EXPECT_EQ(landscape.cols, 200);
  EXPECT_EQ(landscape.rows, 150);
  // Unchanged: targets 0 and 1, a larger or equal target, undecodable bytes.
  std::vector<unsigned char> const small = jpegOf(300, 400);
  for (unsigned int target : {0U, 1U, 400U, 5000U}) {
    EXPECT_EQ(_resizeImageData(small, target), small) << target;
  }
  std::vector<unsigned char> const garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'};
  // Bytes that do not decode are returned as sent, and the failure is logged rather than thrown.
  EXPECT_EQ(_resizeImageData(garbage, 100), garbage);
  EXPECT_TRUE(log.hasError("unable to resize image data (cv::imdecode)")) << log.errors();
}

// Client bytes declaring more pixels than the process decodes are sent on as
// they came, never decoded here.
TEST(SearchHandlerFunctionsTest, ResizeImageDataDoesNotDecodeAnOversizedImage) {
  HandlerLog log;
  std::vector<unsigned char> bytes = jpegOf(64, 64);
  // Patch the frame header (SOF0) to declare 60000 x 60000 pixels.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
      bytes[i + 5] = 0xEA;
      bytes[i + 6] = 0x60;
      bytes[i + 7] = 0xEA;
      bytes[i + 8] = 0x60;
      // Only the first frame header found is patched.
      break;
    }
  }
  EXPECT_EQ(_resizeImageData(bytes, 100), bytes);
}

TEST(SearchHandlerFunctionsTest, FocusStatesFromTheTaggerResults) {
  using Tags = api::RecommendedTagsResult;
  // Builds one region's tag set under region id `id`, with an empty first field and a null second
  // one.
  auto const regionTags = [](long long id, std::vector<api::TagTriple> triples) {
    return Tags::RegionTags{"", nullptr, id, std::move(triples)};
  };
  Tags::RecommendedTags results;
  // Region 10 carries a plain face_in_focus tag and two face_in_focus_score tags; only the first
  // score, 0.75, is read, as the first case expects.
  results["file:///a.jpg"]["FocusCheckTagger"] = {
      regionTags(10, {{"face_in_focus", "FocusCheckTagger", 0.2F},
                      {"face_in_focus_score", "FocusCheckTagger", 0.75F},
                      {"face_in_focus_score", "FocusCheckTagger", 0.1F}}),
      regionTags(11, {{"face_in_focus_scores", "FocusCheckTagger", 0.9F}})};
  results["file:///b.jpg"]["OtherTagger"] = {regionTags(10, {})};
  struct Case {
    std::string fileUri;
    unsigned long long id;
    std::uint8_t state;
    float value;
  };
  // clang-format off
  std::vector<Case> const cases = {
    {"file:///a.jpg", 10, 1, 0.75F},  // the first score
    {"file:///a.jpg", 11, 3, 0.0F},   // no annotation of exactly that name
    {"file:///a.jpg", 12, 3, 0.0F},   // no result for the face
    {"file:///b.jpg", 10, 2, 0.0F},   // no focus-check results
    {"file:///c.jpg", 10, 2, 0.0F}};  // no results at all
  // clang-format on
  for (Case const& c : cases) {
    // The id is passed twice, yet exactly one state comes back, so a repeated id yields a single
    // entry.
    auto const [states, values] = getFocusValues(results, c.fileUri, {c.id, c.id});
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states.at(c.id), c.state) << c.fileUri << " " << c.id;
    EXPECT_EQ(values.at(c.id), c.value) << c.fileUri << " " << c.id;
  }
}

TEST(SearchHandlerFunctionsTest, DrawingSizes) {
  // At 4000 x 3000 the outline is half the base and the middle outline a quarter of it; at 100 x
  // 50 every thickness comes out as 1, so no line is drawn zero wide.
  FaceDrawingSizes const large = faceDrawingSizes(4000, 3000);
  EXPECT_EQ(large.base, 12);
  EXPECT_EQ(large.outline, 6);
  EXPECT_EQ(large.middleOutline, 3);
  EXPECT_EQ(large.numberThickness, 8);
  EXPECT_FLOAT_EQ(large.largestFontScale, 12.0F);
  FaceDrawingSizes const tiny = faceDrawingSizes(100, 50);
  EXPECT_EQ(tiny.base, 1);
  EXPECT_EQ(tiny.outline, 1);
  EXPECT_EQ(tiny.middleOutline, 1);
  EXPECT_EQ(tiny.numberThickness, 1);
}

TEST(SearchHandlerFunctionsTest, TheExampleHeadsTheExactMatchesOnly) {
  // URI "x" has no custom id and is left out of the result; after that, 12 and 7 stand together at
  // distance 0 and the example 7 moves ahead. In the second case 30 at 0.4 separates them, so 7
  // stays last.
  api::CustomIdsByFileUri const ids = {{"u7", 7}, {"u12", 12}, {"u30", 30}};
  struct Case {
    api::ImagesResult::Ranking ranking;
    std::optional<int> example;
    std::vector<int> expected;
  };
  // clang-format off
  std::vector<Case> const cases = {
    {{{"u12", 0.0}, {"u7", 0.0}, {"u30", 0.4}}, 7,            {7, 12, 30}},
    {{{"u12", 0.0}, {"u30", 0.4}, {"u7", 0.0}}, 7,            {12, 30, 7}},
    {{{"u12", 0.0}, {"x", 0.4}, {"u7", 0.0}},   7,            {7, 12}},  // no custom id: no effect
    {{{"u12", 0.0}, {"u7", 0.0}},               std::nullopt, {12, 7}}};
  // clang-format on
  for (Case const& c : cases) EXPECT_EQ(examplesFirst(c.ranking, ids, c.example), c.expected);
}

TEST(SearchHandlerFunctionsTest, FaceDescriptorBytes) {
  // Bytes 1, 101 and 255 give 0, 1 and 2.54, a step of 0.01 per byte above 1, while byte 0 gives
  // -1.
  std::vector<float> const decoded = decodeFaceDescriptor({0, 1, 101, 255});
  ASSERT_EQ(decoded.size(), 4u);
  EXPECT_EQ(decoded[0], -1.0F);
  EXPECT_EQ(decoded[1], 0.0F);
  EXPECT_EQ(decoded[2], 1.0F);
  EXPECT_FLOAT_EQ(decoded[3], 2.54F);
}

TEST(SearchHandlerFunctionsTest, ProgressInPercent) {
  struct Case {
    float current;
    float maximum;
    int percent;
  };
  // 0.999 of 1 gives 99, so the percentage is truncated, not rounded; a maximum of 0 gives 0
  // instead of dividing; values above the maximum cap at 100 and negatives floor at 0.
  for (Case const& c : std::vector<Case>{{0.999F, 1.0F, 99},
                                         {0.5F, 1.0F, 50},
                                         {5.0F, 0.0F, 0},
                                         {2.0F, 1.0F, 100},
                                         {-1.0F, 1.0F, 0},
                                         {0.0F, 100.0F, 0},
                                         {100.0F, 100.0F, 100}}) {
    EXPECT_EQ(progressPercent(c.current, c.maximum), c.percent) << c.current << "/" << c.maximum;
  }
}

TEST(SearchHandlerFunctionsTest, TimestampClustersKeptByTheirSets) {
  std::vector<std::vector<unsigned long long>> const clusters = {{1, 2, 3}, {4}, {5, 6}, {7, 8}};
  // Without a source set, the lone photo {4} is dropped and every cluster of two or more is kept;
  // ids come back as int.
  EXPECT_EQ(keptTimestampClusters(clusters, {1, 2, 3, 4, 5, 6, 7, 8}, {}),
            (std::vector<std::vector<int>>{{1, 2, 3}, {5, 6}, {7, 8}}));
  // With a source set: a burst of search photos only, or of source photos
  // only, is dropped; an id in both lists counts for both.
  EXPECT_EQ(keptTimestampClusters(clusters, {1, 2, 5, 8}, {3, 6, 7, 8}),
            (std::vector<std::vector<int>>{{1, 2, 3}, {5, 6}, {7, 8}}));
  // With source {7}, the first two clusters hold search photos only, {4} is in neither list, and 8
  // is in neither list either, so {7,8} has no search photo and nothing survives.
  EXPECT_EQ(keptTimestampClusters(clusters, {1, 2, 3, 5, 6}, {7}),
            (std::vector<std::vector<int>>{}));
}

TEST(SearchHandlerFunctionsTest, CaptureTimesFirstTimeWins) {
  // The times line up with the search ids followed by the source ids: 1→10, 2→0, 1→20, 3→30; the
  // second time of id 1 is ignored and the zero time of 2 is dropped unless keepZero is set.
  auto const times = captureTimes({1, 2, 1}, {3}, {10, 0, 20, 30}, /*keepZero=*/false);
  EXPECT_EQ(times, (api::CaptureTimes{{1, 10}, {3, 30}}));
  auto const withZero = captureTimes({1, 2, 1}, {3}, {10, 0, 20, 30}, /*keepZero=*/true);
  EXPECT_EQ(withZero, (api::CaptureTimes{{1, 10}, {2, 0}, {3, 30}}));
  // An id with no time gives no entry.
  EXPECT_TRUE(captureTimes({1}, {}, {}, false).empty());
  // An id of -1 converts to the unsigned value 2^64 - 1.
  EXPECT_EQ(captureTimes({-1}, {}, {5}, false).count(18446744073709551615ULL), 1u);
}

TEST(SearchHandlerFunctionsTest, GroupShapesAndTheFirstUriOfAPhoto) {
  // The message names the first group whose sizes differ, or the outer lists when their counts
  // differ; matching shapes, empty groups included, give an empty string.
  EXPECT_EQ(
      groupShapeMismatch({{1, 2, 3}, {4, 5}}, {{"a", "b", "c"}, {"d", "e", "f"}}, "photoPaths"),
      "handleRequest: searchPhotos[1].size() != photoPaths[1].size()");
  EXPECT_EQ(groupShapeMismatch({{1}}, {}, "thumbnailPaths"),
            "handleRequest: searchPhotos.size() != thumbnailPaths.size()");
  EXPECT_EQ(groupShapeMismatch({{1}, {}}, {{"a"}, {}}, "photoPaths"), "");
  // Id 2 appears with "/b" in the first group and "/c" in the second, and keeps its first path; -3
  // converts to 2^64 - 3, and paths become file URIs with the space percent-encoded.
  EngineGroups const groups = engineGroups({{1, 2}, {2, -3}}, {{"/a", "/b"}, {"/c", "/d e"}});
  ASSERT_EQ(groups.clusters.size(), 2u);
  EXPECT_EQ(groups.clusters[1][1], std::make_tuple(18446744073709551613ULL, 1.0, false, false));
  EXPECT_EQ(groups.fileUris.at(2), "file:///b");
  EXPECT_EQ(groups.fileUris.at(18446744073709551613ULL), "file:///d%20e");
}

TEST(SearchHandlerFunctionsTest, DistanceLimitEntriesInWireOrder) {
  std::vector<DistanceLimitEntry> const entries = distanceLimitEntries();
  // Features 1 and 2 have entries with and without bit codes at each of three levels, 6 each;
  // features 3 and 4 have only the three without, so 6 + 6 + 3 + 3 = 18.
  ASSERT_EQ(entries.size(), 18u);
  std::vector<std::tuple<int, bool, int>> order;
  for (DistanceLimitEntry const& e : entries) {
    order.emplace_back(static_cast<int>(e.feature()), e.withBitcodes(), e.level());
    // Every entry built here carries the limit -1.
    EXPECT_EQ(e.limit(), -1.0F);
  }
  // clang-format off
  std::vector<std::tuple<int, bool, int>> const expected = {
    {1, false, 1}, {1, true, 1}, {1, false, 2}, {1, true, 2}, {1, false, 3}, {1, true, 3},
    {2, false, 1}, {2, true, 1}, {2, false, 2}, {2, true, 2}, {2, false, 3}, {2, true, 3},
    {3, false, 1}, {3, false, 2}, {3, false, 3},
    {4, false, 1}, {4, false, 2}, {4, false, 3}};
  // clang-format on
  EXPECT_EQ(order, expected);
  DistanceLimitsResponse const response(entries);
  auto const frame = ResponseWriter::writeResponse(response);
  // Version and type bytes, then the count and 18 unpadded entries of 7 bytes.
  EXPECT_EQ(frame.size(), 2u + 4u + 18u * 7u);
}

TEST(SearchHandlerFunctionsTest, DuplicateSearchThreads) {
  for (auto const& [hardware, threads] :
       std::vector<std::pair<unsigned, unsigned>>{{0, 1}, {1, 1}, {2, 1}, {3, 2}, {16, 15}}) {
    // The count is the hardware threads minus one, but never below 1: 3 gives 2, 16 gives 15, and
    // 0, 1 and 2 all give 1.
    EXPECT_EQ(duplicateSearchThreadCount(hardware), threads) << hardware;
  }
}

}  // namespace
}  // namespace qor::lrplugin::testing
