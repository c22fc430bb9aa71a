/*
 * Checks the shared request helpers without an engine: how engine status codes and database error
 * codes become protocol error codes, and which log lines they write. The table tests feed each
 * code through a fresh LogCapture, so every case's log is checked on its own. Further tests cover
 * error responses built for a given request, the usage exception's text, the conversion of
 * Lightroom-style crop corners into relative rectangles, and the normalisation of photo paths into
 * one file URI.
 */
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "LogCapture.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/requests/GetStatusRequest.hpp"

namespace qor::lrplugin::request_handling::common_requests {
namespace {

using qor::lrplugin::testing::LogCapture;
using Database = database::DatabaseErrorCode;

// One table row: the raw code, cast to the enum under test, and the protocol code the translation
// must return.
struct Translation {
  std::uint32_t code;
  std::uint32_t protocol;
  // the logged text after the prefix; empty when nothing is logged
  std::string line;
};

// Engine codes with an empty line translate silently; the others log a line naming the handler and
// the operation. The last row shows the largest unsigned code printed as "code -1" and falling
// back to protocol code 1.
TEST(CommonRequests, EngineStatusCodesTranslateWithTheirLogLines) {
  // clang-format off
  Translation const cases[] = {
      {0,   1,   ": Unexpected error in op: code 0: why"},
      {1,   1,   ": Unexpected error in op: code 1: why"},
      {101, 7,   ": API not initialized error in op: code 101: why"},
      {102, 104, ""},
      {103, 100, ""},
      {104, 101, ""},
      {105, 1,   ": Unexpected error in op: code 105: why"},
      {106, 103, ""},
      {107, 105, ""},
      {110, 106, ""},
      {111, 107, ""},
      {113, 108, ""},
      {114, 109, ""},
      {126, 114, ""},
      {128, 116, ""},
      {202, 201, ": Database inconsistency in op: code 202: why"},
      {203, 5,   ": Transaction failed in op: code 203: why"},
      {204, 6,   ""},
      {208, 202, ": Database not found error in op: code 208: why"},
      {209, 203, ": Database can not be opened in op: code 209: why"},
      {210, 201, ": Database damaged in op: code 210: why"},
      {211, 204, ": Database can not be opened in read mode in op: code 211: why"},
      {401, 200, ": File read write error in op: code 401: why"},
      {502, 110, ""},
      {505, 110, ""},
      {4294967295u, 1, ": Unexpected error in op: code -1: why"},
  };
  // clang-format on
  for (Translation const& c : cases) {
    // Declared inside the loop so each case's capture starts empty.
    LogCapture log;
    EXPECT_EQ(translateStatusCodeToErrorResponseCode(static_cast<StatusCodes>(c.code), "why",
                                                     "RequestHandlerX", "op"),
              c.protocol)
        << c.code;
    // An empty expected line means the translation must write nothing at all.
    if (c.line.empty()) {
      EXPECT_EQ(log.text(), "") << c.code;
    } else {
      // Every logged line carries this prefix, built from the handler name passed in and the
      // translating function's name.
      EXPECT_NE(log.text().find("[in RequestHandlerX::translateStatusCodeToErrorResponseCode:"),
                std::string::npos)
          << log.text();
      EXPECT_TRUE(log.has(c.line)) << log.text();
    }
  }
}

// Unlike engine codes, every database code writes a log line; code 10, past the listed errors,
// maps to protocol code 1.
TEST(CommonRequests, DatabaseErrorCodesTranslateWithTheirLogLines) {
  // clang-format off
  Translation const cases[] = {
      {0,  5,   ": Tessiv Search database returned error in op: code 0: why"},
      {1,  202, ": Tessiv Search database not found error in op: code 1: why"},
      {2,  203, ": Tessiv Search database can not open error in op: code 2: why"},
      {3,  204, ": Tessiv Search database opened readonly in op: code 3: why"},
      {4,  205, ": Tessiv Search database can not open (is protected) in op: code 4: why"},
      {5,  201, ": Tessiv Search database damaged error in op: code 5: why"},
      {6,  6,   ": Tessiv Search database busy in op: code 6: why"},
      {7,  200, ": Tessiv Search database file i/o error in op: code 7: why"},
      {8,  1,   ": Tessiv Search database returned unexpected result in op: code 8: why"},
      {9,  1,   ": Tessiv Search database returned empty result in op: code 9: why"},
      {10, 1,   ": Unexpected error in database operation op: code 10: why"},
  };
  // clang-format on
  for (Translation const& c : cases) {
    // A fresh capture per case, as in the engine table.
    LogCapture log;
    EXPECT_EQ(translateDatabaseErrorToErrorResponseCode(static_cast<Database>(c.code), "why",
                                                        "Handler", "op"),
              c.protocol)
        << c.code;
    EXPECT_NE(log.text().find("[in Handler::translateDatabaseErrorToErrorResponseCode:"),
              std::string::npos);
    EXPECT_TRUE(log.has(c.line)) << log.text();
  }
}

// A first request is built so that the response's id can be shown to come from the request passed
// in, not from any other request.
TEST(CommonRequests, ErrorResponsesAnswerTheirRequest) {
  LogCapture log;
  GetStatusRequest const first;
  GetStatusRequest const request;
  std::unique_ptr<ErrorResponse> const engine =
      createErrorResponse(static_cast<StatusCodes>(203), "d", request, "C", "op");
  EXPECT_EQ(engine->requestId(), request.requestId());
  EXPECT_NE(engine->requestId(), first.requestId());
  // Engine code 203 gives protocol code 5, as in the translation table; the second code and the
  // message stay empty.
  EXPECT_EQ(engine->errorCode(), 5u);
  EXPECT_EQ(engine->secondCode(), 0u);
  EXPECT_EQ(engine->message(), "");
  std::unique_ptr<ErrorResponse> const database =
      createErrorResponse(Database::DATABASE_BUSY, "d", request, "C", "op");
  EXPECT_EQ(database->requestId(), request.requestId());
  EXPECT_EQ(database->errorCode(), 6u);
  // The database overload writes the same log line as its translation.
  EXPECT_TRUE(log.has(": Tessiv Search database busy in op: code 6: d"));
}

// what() joins the class name, the numeric code and the description.
TEST(CommonRequests, TessivApiUsageExceptionSaysItsCodeAndDescription) {
  TessivApiUsageException const error(static_cast<StatusCodes>(106), "not there");
  EXPECT_STREQ(error.what(), "TessivApiUsageException: 106: not there");
  EXPECT_EQ(error.statusCode(), 106u);
  EXPECT_EQ(error.description(), "not there");
}

// The centre is the corners' midpoint, and the width and height are the distances between them.
// For example, x 0.1 to 0.5 gives centre 0.3 and width 0.4. Swapping the corners changes nothing.
TEST(CommonRequests, CropsBecomeRelativeRectangles) {
  struct Case {
    CropInfo crop;
    float expected[5];  // centre x, centre y, width, height, angle
  };
  // clang-format off
  Case const cases[] = {
      {CropInfo(),                                   {0.5f, 0.5f, 1.0f, 1.0f, 0.0f}},
      // x1, x2, y1, y2, angle, aspect ratio
      {CropInfo(0.1f, 0.5f, 0.2f, 0.8f, 0.0f, 1.0f), {0.3f, 0.5f, 0.4f, 0.6f, 0.0f}},
      {CropInfo(0.5f, 0.1f, 0.8f, 0.2f, 0.0f, 1.0f), {0.3f, 0.5f, 0.4f, 0.6f, 0.0f}},
      // Turned by 90 degrees in an image twice as wide as high: the corners
      // span 1 x 0.5 in square units, so the upright crop is 0.5 x 1 of
      // them, a quarter of the width.
      {CropInfo(0.25f, 0.75f, 0.25f, 0.75f, 90.0f, 2.0f), {0.5f, 0.5f, 0.25f, 1.0f, 90.0f}},
  };
  // clang-format on
  for (Case const& c : cases) {
    auto const region = convertCropInfoToImageRegion(c.crop);
    // The region must be a plain Rectangle, not a Face, which the next check rules out.
    auto const* rectangle = dynamic_cast<qor::tessiv::api::Rectangle const*>(region.get());
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(dynamic_cast<qor::tessiv::api::Face const*>(region.get()), nullptr);
    float const got[5] = {rectangle->centerX, rectangle->centerY, rectangle->width,
                          rectangle->height, rectangle->angle};
    // The index names the failing component.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6) << i;
  }
}

// A relative path, the absolute path and a path with ".." registered one
// file as three photos.
TEST(PhotoFileUriTest, OneFileHasOneUri) {
  // Relative paths are expected to resolve against the working directory.
  std::string const here = std::filesystem::current_path().string();
  std::string const uri = "file://" + here + "/p.jpg";
  for (std::string const& path : {here + "/p.jpg", std::string("p.jpg"), std::string("./p.jpg"),
                                  here + "/x/../p.jpg", here + "//./p.jpg"}) {
    // Each spelling, including redundant slashes, "." and "..", must collapse to the same URI.
    EXPECT_EQ(request_handler::photoFileUri(path), uri) << path;
  }
  // Spaces and non-ASCII characters are percent-encoded as UTF-8 bytes in lower-case hex.
  EXPECT_EQ(request_handler::photoFileUri("/a b/é.jpg"), "file:///a%20b/%c3%a9.jpg");
}

}  // namespace
}  // namespace qor::lrplugin::request_handling::common_requests
