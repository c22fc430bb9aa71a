// Response frames: the frame of every response type, their round trip
// through the plug-in's decoding, and the writer's refusals.

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationProbe.hpp"
#include "Codec.hpp"
#include "Frames.hpp"
#include "RequestFrames.hpp"
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"
#include "qor/lrplugin/request_handling/responses/AllResponses.hpp"

namespace qor::lrplugin::request_handling {
namespace {

using model::CullingCluster;
using model::CullingSubcollectionType;
using testing::bytes;
using testing::hex;

// make is a factory, so every test run builds its own response object. frame is the expected bytes
// in the same notation bytes() reads.
struct ResponseCase {
  std::string name;
  std::function<std::shared_ptr<BaseResponse>()> make;
  std::string frame;
};

void PrintTo(ResponseCase const& c, std::ostream* os) { *os << c.name; }

// Comparing hex strings makes a failing assertion show a readable byte diff.
std::string _write(BaseResponse const& response) {
  return hex(ResponseWriter::writeResponse(response));
}

// Every cluster built here is PEOPLE and has renamed set to true. The CullingClusters entry in the
// table relies on this flag not showing up in the frame.
CullingCluster _cluster(std::string name, std::vector<int> photos,
                        CullingCluster::PhotoRegionIds regions = {}) {
  return CullingCluster(std::move(name), CullingSubcollectionType::PEOPLE, std::move(photos),
                        std::move(regions), /*renamed=*/true);
}

// The lambda copies args by value, so each call constructs a fresh R from those copies, and a
// table entry can be made more than once.
template <class R, class... Args>
std::function<std::shared_ptr<BaseResponse>()> _make(Args... args) {
  return [=] { return std::make_shared<R>(args...); };
}

// clang-format off
const std::vector<ResponseCase> RESPONSES = {
  {"Error",             _make<ErrorResponse>(3u), "17 01 03000000 00000000 00000000"},
  {"ErrorWithMessage",  [] { auto r = std::make_shared<ErrorResponse>(124u); r->setSecondCode(7); r->setMessage("no"); return r; },
                        "17 01 7c000000 07000000 02000000'no'"},
  {"PhotoAnalysis",     _make<PhotoAnalysisResponse>(std::vector<PhotoAnalysisResult>{{5, true, 0}, {-1, false, 200}, {6, false, 300}}),
                        "17 02 03000000 05000000 01 00 ffffffff 00 c8 06000000 00 2c"},
  {"Photos",            _make<PhotosResponse>(std::vector<int>{5, 7}), "17 03 02000000 05000000 07000000"},
  {"PhotosEmpty",       _make<PhotosResponse>(std::vector<int>{}), "17 03 00000000"},
  {"ErrorPhotos",       _make<ErrorPhotosResponse>(std::vector<ErrorPhoto>{{9, 2}, {10, 0x103}}),
                        "17 04 02000000 09000000 02 0a000000 03"},
  {"AllInitialized",    _make<AllInitializedPhotosResponse>(std::vector<int>{1, 2}, std::vector<int>{2}),
                        "17 05 02000000 01000000 02000000 01000000 02000000"},
  {"Status",            _make<StatusResponse>(0x102u), "17 06 02"},
  {"Deregistered",      _make<PhotoDeregisteredResponse>(-2), "17 07 feffffff"},
  {"Keywords",          _make<KeywordsResponse>(std::vector<std::string>{"dog", ""}, std::vector<std::uint32_t>{3, 0}),
                        "17 08 02000000 03000000'dog' 00000000 | 02000000 03000000 00000000"},
  {"FlagTrue",          _make<FlagResponse>(true), "17 09 01"},
  {"FlagFalse",         _make<FlagResponse>(false), "17 09 00"},
  {"Count",             _make<CountResponse>(0xdeadbeefu), "17 0b efbeadde"},
  {"Okay",              _make<OkayResponse>(), "17 0c"},
  {"SimilarFaces",      _make<SimilarFacesResponse>(SimilarFacesResponse::Faces{{5, 70}}, std::vector<std::vector<int>>{{6, 7}}),
                        "17 0d 01000000 05000000 46000000 | 01000000 02000000 06000000 07000000"},
  {"FaceRegions",       _make<FaceRegionsResponse>(std::vector<FaceRegionData>{{3, 0.5f, 0.25f, 1.0f, 2.0f, -1.0f, 2, 0.5f}}),
                        "17 0e 01000000 03000000 0000003f 0000803e 0000803f 00000040 000080bf 02 0000003f"},
  {"DistanceLimits",    _make<DistanceLimitsResponse>(std::vector<DistanceLimitEntry>{{SimilaritySearchFeature::COLOR_HISTOGRAM, true, 3, 0.25f}}),
                        "17 10 01000000 02 01 03 0000803e"},
  {"AsyncTaskId",       _make<AsyncTaskIdResponse>(17u), "17 11 11000000"},
  {"AsyncTaskStatus",   _make<AsyncTaskStatusResponse>(AsyncTaskStatus::RUNNING, std::uint8_t{42}), "17 12 01 2a"},
  {"ClusterPhotos",     _make<ClusterPhotosSimpleResponse>(std::vector<std::vector<int>>{{1, 2}, {}}, std::vector<ClusterPhotosError>{{4, 103}}),
                        "17 13 02000000 02000000 01000000 02000000 00000000 | 01000000 04000000 67"},
  {"KeywordsConfidence",_make<KeywordsWithConfidenceResponse>(std::vector<std::string>{"sky"}, std::vector<float>{0.5f}),
                        "17 15 01000000 03000000'sky' 01000000 0000003f"},
  {"UpdateSteps",       _make<UpdateStepsResponse>(std::vector<std::string>{"a", "bc"}),
                        "17 16 02000000 01000000'a' 02000000'bc'"},
  // the rename mark is not sent; an empty region map ends in four zero bytes
  {"CullingClusters",   _make<CullingClustersResponse>(std::vector<CullingCluster>{_cluster("", {}), _cluster("Person 1", {4}, {{4, 9}})}),
                        "17 17 02000000 | 00000000 01 00000000 00000000 | 08000000'Person 1' 01 01000000 04000000 01000000 04000000 09000000"},
  {"VerifiedProject",   _make<VerifiedCullingProjectResponse>(std::vector<int>{1}, std::vector<CullingCluster>{_cluster("A", {1})},
                            std::vector<int>{2}, std::vector<int>{3}, std::vector<int>{4},
                            std::vector<CullingSubcollectionType>{CullingSubcollectionType::CONTENT, CullingSubcollectionType::SELECTED}),
                        "17 18 01000000 01000000 | 01000000 01000000'A' 01 01000000 01000000 00000000 "
                        "| 01000000 02000000 | 01000000 03000000 | 01000000 04000000 | 02000000 02 07"},
  {"AdjustedClusters",  _make<AdjustedCullingClustersResponse>(std::vector<CullingSubcollectionType>{CullingSubcollectionType::SEQUENCES},
                            std::vector<CullingCluster>{}),
                        "17 19 01000000 05 00000000"},
  {"Configuration",     _make<CullingConfigurationResponse>(model::CullingConfiguration()),
                        std::string("17 1a ") + testing::DEFAULT_CONFIGURATION},
  {"CullingProjects",   _make<CullingProjectsResponse>(std::vector<model::CullingProjectInfo>{{7, "P"}}),
                        "17 1b 01000000 07000000 01000000'P'"},
  {"PhotosFaceRegions", _make<PhotosFaceRegionsResponse>(std::vector<PhotoFaceRegionData>{{5, 6, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f}}),
                        "17 1c 01000000 05000000 06000000 0000003f 0000003f 0000803f 0000803f 00000000"},
  {"ClusterNames",      _make<CullingClusterNamesResponse>(std::vector<std::string>{"Selected"}),
                        "17 1d 01000000 08000000'Selected'"},
};
// clang-format on

class ResponseTest : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(ResponseTest, WritesItsFrame) {
  // A fresh object for this test, independent of the one the round-trip test builds.
  auto const response = GetParam().make();
  // Both sides go through hex so that differences in spacing within the notation do not matter.
  EXPECT_EQ(_write(*response), hex(bytes(GetParam().frame)));
}

// Every field is written and nothing more: the plug-in's decoding of the
// frame, written again, gives the same frame.
TEST_P(ResponseTest, EncodeDecodeEncodeGivesTheSameFrame) {
  // Each response frame starts with 17 followed by the type byte, as every table entry shows.
  auto const frame = ResponseWriter::writeResponse(*GetParam().make());
  auto const decoded = testing::decodeResponse(frame);
  // frame[1] is the type byte after the leading 17. The decoded object must report the same type.
  EXPECT_EQ(decoded->getResponseType(), frame[1]);
  // Rewriting the decoded object must reproduce the frame byte for byte. A field written but not
  // decoded, or decoded but not written, changes the second frame.
  EXPECT_EQ(_write(*decoded), hex(frame));
}

// Uses the case names as test suffixes, so a failure names the response type.
INSTANTIATE_TEST_SUITE_P(EveryType, ResponseTest, ::testing::ValuesIn(RESPONSES),
                         [](auto const& info) { return info.param.name; });

TEST(ResponseFrameTest, TheTableCoversEveryListedType) {
  std::vector<int> covered;
  // Collects the type of every table entry by building each response.
  for (auto const& c : RESPONSES) covered.push_back(c.make()->getResponseType());
// Expands once for each (type, Class) pair in QOR_LRPLUGIN_RESPONSE_TYPES. A listed type with no
// table entry fails and names its class.
#define QOR_TEST_COVERED_(type, Class) \
  EXPECT_NE(std::find(covered.begin(), covered.end(), type), covered.end()) << #Class;
  QOR_LRPLUGIN_RESPONSE_TYPES(QOR_TEST_COVERED_)
#undef QOR_TEST_COVERED_
}

TEST(ResponseFrameTest, OneDistanceEntryIsAnElevenBytePayload) {
  // Payload of 4 (count) + 1 + 1 + 1 + 4 (float) = 11 bytes, matching the layout of the
  // DistanceLimits entry in the table.
  DistanceLimitsResponse const distances(
      {DistanceLimitEntry(SimilaritySearchFeature::TEXT_PROMPT, false, 1, -1.0f)});
  EXPECT_EQ(ResponseWriter::writeResponse(distances).size(), 2u + 11u);
  // Payload of 4 (count) + 4 + 4 + 5 floats of 4 bytes = 32 bytes.
  PhotosFaceRegionsResponse const regions({PhotoFaceRegionData(1, 2, 0, 0, 0, 0, 0)});
  EXPECT_EQ(ResponseWriter::writeResponse(regions).size(), 2u + 32u);
}

TEST(ResponseFrameTest, TheRequestIdStaysInTheProcess) {
  OkayResponse okay;
  // Even with a request id set, the frame is only the two header bytes.
  okay.setRequestId(77);
  EXPECT_EQ(_write(okay), "17 0c");
}

TEST(ResponseFrameTest, TheFrameIsAllocatedOnce) {
  std::vector<PhotoAnalysisResult> results;
  // Builds 10000 results before the probe is reset, so their storage is not counted.
  for (int i = 0; i < 10000; ++i) results.emplace_back(i, i % 2 == 0, i % 3);
  PhotoAnalysisResponse const response(std::move(results));
  testing::resetAllocations();
  auto const frame = ResponseWriter::writeResponse(response);
  // Exactly one allocation means the writer sizes the whole frame before filling it.
  EXPECT_EQ(testing::allocationCount(), 1u);
  // 2 header bytes, a 4-byte count and 6 bytes per result (4-byte id plus two single bytes, as in
  // the PhotoAnalysis entry): 60006 bytes.
  EXPECT_EQ(frame.size(), 2u + 4u + 6u * 10000u);
}

// A response class outside the list: type 15 has no writer.
class UnlistedResponse : public BaseResponse {
 public:
  // Reports whatever type byte it is given, with no payload of its own.
  explicit UnlistedResponse(std::uint8_t type) : type_(type) {}
  std::uint8_t getResponseType() const override { return type_; }

 private:
  std::uint8_t type_;
};

TEST(ResponseFrameTest, ATypeWithoutWriterThrowsItsText) {
  // None of these types appears in the table, and each must throw with its number in the text.
  for (std::uint8_t const type : {0, 10, 15, 20, 30, 255}) {
    try {
      ResponseWriter::writeResponse(UnlistedResponse(type));
      ADD_FAILURE() << "type " << int{type} << " was written";
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(
          std::string(e.what()),
          "ResponseWriter::writeResponse: no writer for response type " + std::to_string(type));
    }
  }
  // An object that only claims a listed number is not taken for that class.
  EXPECT_THROW(ResponseWriter::writeResponse(UnlistedResponse(3)), std::runtime_error);
}

}  // namespace
}  // namespace qor::lrplugin::request_handling
