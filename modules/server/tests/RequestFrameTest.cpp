// Request frames: the header, the round trip of a valid frame of every type,
// the minimum payload of every type, and counts that claim more than the
// frame holds.

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Codec.hpp"
#include "Frames.hpp"
#include "LogCapture.hpp"
#include "RequestFrames.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "requests/RequestParserTexts.hpp"

namespace qor::lrplugin::request_handling {
namespace {

using testing::bytes;
using testing::Frame;
using testing::hex;
using testing::LogCapture;

std::shared_ptr<BaseRequest> _parse(std::string const& notation) {
  return RequestParser::parseRequest(bytes(notation));
}

// The code of a BadRequest, or 0 for any other request.
std::uint32_t _badCode(std::shared_ptr<BaseRequest> const& request) {
  auto const* bad = dynamic_cast<BadRequest const*>(request.get());
  return bad == nullptr ? 0 : bad->errorCode();
}

struct HeaderCase {
  std::string frame;
  std::uint32_t badCode;  // 0: the request of the type
  int type;
  int version;
  std::string log;
};

void PrintTo(HeaderCase const& c, std::ostream* os) {
  *os << "frame " << (c.frame.empty() ? "(empty)" : c.frame);
}

class HeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderTest, DecodesTheHeader) {
  HeaderCase const& c = GetParam();
  LogCapture log;
  auto const request = _parse(c.frame);
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(_badCode(request), c.badCode);
  EXPECT_EQ(request->getRequestType(), c.type);
  EXPECT_EQ(request->version(), c.version);
  if (c.log.empty()) {
    EXPECT_EQ(log.text(), "");
  } else {
    EXPECT_TRUE(log.has(c.log)) << log.text();
    EXPECT_NE(log.text().find("[in RequestParser::parseRequest:"), std::string::npos);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Frames, HeaderTest, ::testing::Values(
  HeaderCase{"1e 07",          0,   7, 30, ""},
  HeaderCase{"1e 07 00 ff 13", 0,   7, 30, ""},
  HeaderCase{"1f 07",          2, 100, 31, "Version in request (31) is higher than expected (30)"},
  HeaderCase{"1d 07",          2, 100, 29, "Version in request (29) is higher than expected (30)"},
  HeaderCase{"00 07",          2, 100,  0, "Version in request (0) is higher than expected (30)"},
  HeaderCase{"1e 00",          3, 100, 30, "unknown request type: 0"},
  HeaderCase{"1e 12",          3, 100, 30, "unknown request type: 18"},
  HeaderCase{"1e 16",          3, 100, 30, "unknown request type: 22"},
  HeaderCase{"1e 1b",          3, 100, 30, "unknown request type: 27"},
  HeaderCase{"1e 20",          3, 100, 30, "unknown request type: 32"},
  HeaderCase{"1e 2a",          3, 100, 30, "unknown request type: 42"},
  HeaderCase{"1e 31",          3, 100, 30, "unknown request type: 49"},
  HeaderCase{"1e 45",          3, 100, 30, "unknown request type: 69"},
  HeaderCase{"1e 64",          3, 100, 30, "unknown request type: 100"},
  HeaderCase{"1e ff",          3, 100, 30, "unknown request type: 255"},
  HeaderCase{"",               1, 100,  0, "parsing error. Expected version and request type."},
  HeaderCase{"1e",             1, 100,  0, "parsing error. Expected version and request type."}));
// clang-format on

TEST(RequestFrameTest, GetStatusHasPriorityThree) {
  auto const request = _parse("1e 07");
  ASSERT_NE(dynamic_cast<GetStatusRequest const*>(request.get()), nullptr);
  EXPECT_EQ(request->getRequestPriority(), 3);
}

class RoundTripTest : public ::testing::TestWithParam<testing::RequestFrame> {};

// Every field of every type is read and nothing more: the plug-in's encoding
// of the parsed request gives the frame back, and parsing that again gives
// the same encoding.
TEST_P(RoundTripTest, EncodeDecodeEncodeGivesTheSameFrame) {
  Frame const frame = bytes(GetParam().notation);
  LogCapture log;
  auto const request = RequestParser::parseRequest(frame);
  ASSERT_EQ(_badCode(request), 0u) << log.text();
  EXPECT_EQ(request->getRequestType(), GetParam().type);
  EXPECT_EQ(request->version(), 30);
  Frame const encoded = testing::encodeRequest(*request);
  EXPECT_EQ(hex(encoded), hex(frame));
  EXPECT_EQ(hex(testing::encodeRequest(*RequestParser::parseRequest(encoded))), hex(encoded));
}

TEST_P(RoundTripTest, TrailingBytesAreIgnored) {
  Frame frame = bytes(GetParam().notation);
  Frame const canonical = frame;
  frame.insert(frame.end(), {0xff, 0x00, 0x13});
  auto const request = RequestParser::parseRequest(frame);
  ASSERT_EQ(_badCode(request), 0u);
  EXPECT_EQ(hex(testing::encodeRequest(*request)), hex(canonical));
}

TEST_P(RoundTripTest, EveryCutOfAPayloadIsRefusedWithCodeOne) {
  Frame const frame = bytes(GetParam().notation);
  for (std::size_t size = 2; size < frame.size(); ++size) {
    Frame const cut(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(size));
    auto const request = RequestParser::parseRequest(cut);
    // Every field is read, so a frame that lacks any byte of it fails.
    EXPECT_EQ(_badCode(request), 1u) << "type " << GetParam().type << " cut to " << size;
    EXPECT_EQ(request->version(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryType, RoundTripTest,
                         ::testing::ValuesIn(testing::validRequestFrames()), [](auto const& info) {
                           return "type" + std::to_string(info.param.type) + "_" +
                                  std::to_string(info.index);
                         });

TEST(RequestFrameTest, TheValidFramesCoverEveryListedType) {
  std::vector<int> covered;
  for (auto const& frame : testing::validRequestFrames()) covered.push_back(frame.type);
#define QOR_TEST_COVERED_(type, Class, name, priority, parse) \
  EXPECT_NE(std::find(covered.begin(), covered.end(), type), covered.end()) << #Class;
  QOR_LRPLUGIN_REQUEST_TYPES(QOR_TEST_COVERED_)
#undef QOR_TEST_COVERED_
}

struct MinimumCase {
  int type;
  std::size_t minimum;
  std::string message;
};

void PrintTo(MinimumCase const& c, std::ostream* os) { *os << "type " << c.type; }

class MinimumTest : public ::testing::TestWithParam<MinimumCase> {};

// A payload one byte short of the type's minimum is refused before any field
// is read, with the type's message; one of the minimum passes that check.
TEST_P(MinimumTest, RefusesAShorterPayloadWithItsMessage) {
  MinimumCase const& c = GetParam();
  Frame const header = {30, static_cast<unsigned char>(c.type)};
  {
    LogCapture log;
    auto const request = RequestParser::parseRequest(testing::padded(header, 2 + c.minimum - 1));
    EXPECT_EQ(_badCode(request), 1u);
    EXPECT_TRUE(log.has(c.message)) << log.text();
  }
  LogCapture log;
  RequestParser::parseRequest(testing::padded(header, 2 + c.minimum));
  EXPECT_FALSE(log.has(c.message)) << log.text();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryTypeWithPayload, MinimumTest, ::testing::Values(
  MinimumCase{ 1,  4, "parsing error. Expected number of photos"},
  MinimumCase{16,  4, "parsing error. Expected number of photos"},
  MinimumCase{28,  4, "parsing error. Expected number of photos"},
  MinimumCase{55,  4, "parsing error. Expected number of photos"},
  MinimumCase{56,  4, "parsing error. Expected number of photos"},
  MinimumCase{ 2, 23, "parsing error. Expected more buffer"},
  MinimumCase{ 3,  4, "parsing error. Expected more buffer"},
  MinimumCase{ 8,  4, "parsing error. Expected more buffer"},
  MinimumCase{12, 15, "parsing error. Expected more buffer"},
  MinimumCase{15, 13, "parsing error. Expected more buffer"},
  MinimumCase{17,  4, "parsing error. Expected more buffer"},
  MinimumCase{23, 34, "parsing error. Expected more buffer"},
  MinimumCase{24,  4, "parsing error. Expected more buffer"},
  MinimumCase{26, 13, "parsing error. Expected more buffer"},
  MinimumCase{33,  8, "parsing error. Expected more buffer"},
  MinimumCase{34,  4, "parsing error. Expected more buffer"},
  MinimumCase{35,  4, "parsing error. Expected more buffer"},
  MinimumCase{36,  4, "parsing error. Expected more buffer"},
  MinimumCase{37, 14, "parsing error. Expected more buffer"},
  MinimumCase{38,  9, "parsing error. Expected more buffer"},
  MinimumCase{39,  8, "parsing error. Expected more buffer"},
  MinimumCase{40, 16, "parsing error. Expected more buffer"},
  MinimumCase{41,  5, "parsing error. Expected more buffer"},
  MinimumCase{51, 17, "parsing error. Expected more buffer"},
  MinimumCase{53,  4, "parsing error. Expected more buffer"},
  MinimumCase{54,  4, "parsing error. Expected more buffer"},
  MinimumCase{57,  4, "parsing error. Expected more buffer"},
  MinimumCase{58,  4, "parsing error. Expected more buffer"},
  MinimumCase{59,  4, "parsing error. Expected more buffer"},
  MinimumCase{61,  4, "parsing error. Expected more bytes"},
  MinimumCase{62, 17, "parsing error. Expected more buffer"},
  MinimumCase{63,  4, "parsing error. Expected more buffer"},
  MinimumCase{65,  4, "parsing error. Expected more bytes"},
  MinimumCase{67, 13, "parsing error. Expected more buffer"},
  MinimumCase{68,  4, "parsing error. Expected more buffer"}),
  [](auto const& info) { return "type" + std::to_string(info.param.type); });
// clang-format on

TEST(RequestFrameTest, TheRefusalNamesTheParseFunction) {
  LogCapture log;
  _parse("1e 01 000000");
  EXPECT_NE(log.text().find("[in RequestParser::parseInitializePhotoRequest:"), std::string::npos)
      << log.text();
}

struct PrimitiveCase {
  std::string frame;
  std::string log;
};

void PrintTo(PrimitiveCase const& c, std::ostream* os) { *os << "frame " << c.frame; }

class PrimitiveTest : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTest, FailsWithItsText) {
  LogCapture log;
  auto const request = _parse(GetParam().frame);
  EXPECT_EQ(_badCode(request), 1u);
  EXPECT_TRUE(log.has(GetParam().log)) << log.text();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Primitives, PrimitiveTest, ::testing::Values(
  // a 4-byte value missing (type 51: the list count after the distance limit)
  PrimitiveCase{"1e 33 04000000'abcd' 01 0a000000 0000003f 000000",
                "parsing error: RequestParser: parsing error. Expected 4 byte value"},
  // a string of length 0 where one is required (type 53)
  PrimitiveCase{"1e 35 00000000",
                "parsing error: RequestParser: parsing error. Expected length of string"},
  // a string longer than the frame
  PrimitiveCase{"1e 35 05000000 'abc'",
                "parsing error: RequestParser: parsing error. Expected string"},
  PrimitiveCase{"1e 35 ffffffff 'abc'",
                "parsing error: RequestParser: parsing error. Expected string"},
  // a list of 4-byte values whose count claims more than the frame holds: the
  // position after the count and the next two bytes
  PrimitiveCase{"1e 03 03000000 01000000 02000000",
                "parsing error: parsing error. Expected list of values at position 6 ( buffer 1 0 ...)"},
  // with fewer than two bytes after the count, no buffer bytes
  PrimitiveCase{"1e 03 01000000 07",
                "parsing error: parsing error. Expected list of values at position 6"},
  // a list of bytes (type 24's image data)
  PrimitiveCase{"1e 18 05000000 01 00000000 04000000 ffd8ff",
                "parsing error: parsing error. Expected list of one byte values at position 15 ( buffer 255 216 ...)"},
  // a list of strings: every string needs at least its length field
  PrimitiveCase{"1e 3d 02000000 01000000",
                "parsing error: parsing error. Expected list of string at position 6 ( buffer 1 0 ...)"},
  // a bool and a byte at the end of the frame
  PrimitiveCase{"1e 39 01000000'P'",
                "parsing error: RequestParser: parsing error. Expected bool"},
  PrimitiveCase{"1e 3e 05000000'aaaaa' 06000000'bbbbbb'",
                "parsing error: RequestParser: parsing error. Expected one byte value"}));
// clang-format on

}  // namespace
}  // namespace qor::lrplugin::request_handling
