// The frame's and the composer's fixed texts and numbers, letter for letter.

#include <string>

#include <gtest/gtest.h>

#include "ApiTexts.hpp"
#include "qor/tessiv/api/ApiFunctions.hpp"

namespace qor::tessiv::api {
namespace {

TEST(ApiTextsTest, TextsAreExact) {
  // clang-format off
  EXPECT_STREQ(detail::kNotInitialized,           "API was not initialized properly. Call an initialization function first.");
  EXPECT_STREQ(detail::kNotInitializedAfterReset, "API was not initialized properly after reset. Call an initialization function first.");
  EXPECT_STREQ(texts::kUnknownException,          "Unknown exception");
  EXPECT_EQ(std::string(texts::kLogPrefix) + "getImages" + texts::kLogSeparator, "Tessiv api getImages: ");
  EXPECT_STREQ(texts::kLogStream,                 "tessiv_log");
  EXPECT_EQ(std::string(texts::kPoolMissingResult) + "ImagesResult" + texts::kPoolMissingEnd,
            "This pool does not contain the requested result (ImagesResult)");
  EXPECT_EQ(std::string(texts::kRegionNotImplemented) + texts::kCircularImageRegion + texts::kRegionNotImplementedEnd,
            "ApiResponseComposer: is not implemented for this Region (CircularImageRegion)");
  EXPECT_STREQ(texts::kImageRegion,               "ImageRegion");
  EXPECT_STREQ(texts::kPolygonalImageRegion,      "PolygonalImageRegion");
  EXPECT_STREQ(texts::kRegionTypeToFaceType,      "ApiResponseComposer: can not convert RegionType to FaceType");
  EXPECT_STREQ(texts::kTaskStatusUnknown,         "ApiResponseComposer: AsyncTaskStatus is unknown");
  EXPECT_STREQ(texts::kOverallList,               "overallList");
  EXPECT_STREQ(texts::kInitialize,                "initialize");
  // clang-format on
  EXPECT_EQ(texts::kVersionMajor, 1);
  EXPECT_EQ(texts::kVersionMinor, 6589);
  EXPECT_EQ(texts::kLogFileSize, 4096000u);
  EXPECT_EQ(texts::kLogFileCount, 5u);
  EXPECT_EQ(texts::kLogTypeMask, 1u);
}

}  // namespace
}  // namespace qor::tessiv::api
