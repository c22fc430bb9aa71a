// The frame's and the composer's fixed texts and numbers, letter for letter.

#include <string>

#include <gtest/gtest.h>

#include "ApiFunctions.hpp"
#include "ApiTexts.hpp"

namespace qor::tessiv::api {
namespace {

// Each constant is compared with a literal rather than with another constant, so editing any text
// or number of the frame or composer fails here; FrameTest and ComposerTest match these same
// strings inside statuses and log lines.
TEST(ApiTextsTest, TextsAreExact) {
  // clang-format off
  EXPECT_STREQ(detail::kNotInitialized,           "API was not initialized properly. Call an initialization function first.");
  // The detail texts are char arrays, so EXPECT_STREQ compares their characters where EXPECT_EQ
  // would compare pointers.
  EXPECT_STREQ(detail::kNotInitializedAfterReset, "API was not initialized properly after reset. Call an initialization function first.");
  EXPECT_EQ(texts::kUnknownException,             "Unknown exception");
  // failureLine puts the function name between the fixed prefix and a colon, then the message; the
  // log lines FrameTest searches for have this form.
  EXPECT_EQ(texts::failureLine("getImages", "x"), "Tessiv api getImages: x");
  EXPECT_EQ(texts::kLogStream,                    "tessiv_log");
  EXPECT_EQ(texts::poolMissingResult("ImagesResult"),
            "This pool does not contain the requested result (ImagesResult)");
  EXPECT_EQ(texts::regionNotImplemented(texts::kCircularImageRegion),
            "ApiResponseComposer: is not implemented for this Region (CircularImageRegion)");
  EXPECT_EQ(texts::kImageRegion,                  "ImageRegion");
  EXPECT_EQ(texts::kPolygonalImageRegion,         "PolygonalImageRegion");
  EXPECT_EQ(texts::kRegionTypeToFaceType,         "ApiResponseComposer: can not convert RegionType to FaceType");
  EXPECT_EQ(texts::kTaskStatusUnknown,            "ApiResponseComposer: AsyncTaskStatus is unknown");
  EXPECT_EQ(texts::kOverallList,                  "overallList");
  EXPECT_EQ(texts::kInitialize,                   "initialize");
  // clang-format on
  EXPECT_EQ(texts::kVersionMajor, 1);
  EXPECT_EQ(texts::kVersionMinor, 6589);
  EXPECT_EQ(texts::kLogFileSize, 4096000u);
  EXPECT_EQ(texts::kLogFileCount, 5u);
  EXPECT_EQ(texts::kLogTypeMask, 1u);
}

}  // namespace
}  // namespace qor::tessiv::api
