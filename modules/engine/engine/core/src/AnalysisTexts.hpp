#pragma once

// The fixed texts of recommended tags, regions and descriptors on request and
// face-region matching, word for word. A text that ends in a value is
// written up to that value; a text with a value inside it is a function that
// returns the whole sentence.

#include <string>
#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off
// Recommended tags.
inline constexpr std::string_view kTagsDatabaseDisabled       = "RequestHandler: Database disabled! Unable to tag registered images. Try to pass unregistered images to the GetRecommendedTagsRequest";
inline constexpr std::string_view kTagsOnlyCalculate          = "RequestHandler: The combination of unregistered images with a RecommendedTagsMode other than CALCULATE is not supported";
inline constexpr std::string_view kTagsImageWithoutUri        = "RequestHandler: Each registered image must contain a file uri";
inline constexpr std::string_view kTagsAnalyzedWithoutUri     = "RequestHandler: Each image to analyze must contain a file uri";
inline constexpr std::string_view kTagsTaggerUnknown          = "RequestHandler: GetRecommendedTagsRequest: Tagger type unknown ";
inline constexpr std::string_view kTagsSegmenterUnknown       = "RequestHandler: GetRecommendedTagsRequest: Segmenter type unknown ";
inline constexpr std::string_view kTagsRegionNotFound         = "RequestHandler: GetRecommendedTagsRequest: Registered region not found: ";
inline constexpr std::string_view kTagsRegionNotReturnable    = "RequestHandler: GetRecommendedTagsRequest: Unable to return image region!";

// Regions and descriptors on request.
inline constexpr std::string_view kCalculateSegmenterUnknown  = "RequestHandler: CalculateRegionsRequest: Segmenter type unknown: ";
inline constexpr std::string_view kFaceIdentityExtractor      = "FaceIdentityExtractor";
inline constexpr std::string_view kNoExtractorsLoaded         = "addRegion: No feature extractors loaded";
inline constexpr std::string_view kFaceExtractorNotLoaded     = "addRegion: FaceIdentityExtractor is not loaded";
inline constexpr std::string_view kOneFeatureExpected         = "addRegion: Expected exactly one feature for the region, but got ";
inline constexpr std::string_view kNoRegionDescriptor         = "addRegion: No descriptor computed for region";
inline constexpr std::string_view kRegionFeaturesUncomputable = "RequestHandler: processImageRegions: unable to compute features for unregistered image regions";
inline constexpr std::string_view kRegionFeaturesEmpty        = "RequestHandler: _processImageRegions: unregistered image region does not contain the relevant features: region id ";
// clang-format on

inline std::string addRegionRowCount(unsigned long long rows) {
  return "AddRegionOperation returned an unexpected number of results (" + std::to_string(rows) +
         ")";
}

}  // namespace qor::tessiv::engine::texts
