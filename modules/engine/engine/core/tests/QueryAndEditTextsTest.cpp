// The texts of the queries, edits, recommended tags and regions on request,
// byte for byte: callers and peers match on them. Each is written here once
// more, as the engine's texts read.

#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "AnalysisTexts.hpp"
#include "EditTexts.hpp"
#include "QueryTexts.hpp"

namespace qor::tessiv::engine {
namespace {

TEST(QueryAndEditTextsTest, FixedTextsAreExact) {
  // clang-format off
  std::pair<std::string_view, std::string_view> const cases[] = {
      {texts::kTermOrRandomize,            "You have to either specify at least one annotation or set 'randomize' to true."},
      {texts::kFileScheme,                 "file://"},
      {texts::kFolderSchemeInvalid,        "RequestHandler: GetImagesInDirectoryRequest: Invalid scheme. Target directory has to use file scheme."},
      {texts::kThumbnailsDisabled,         "RequestHandler: Can not handle GetThumbnailsRequest. Thumbnails are disabled in configuration."},
      {texts::kNoThumbnailMatches,         "RequestHandler: GetThumbnailsRequest: GetThumbnailsOperation: No registered image matches the given fileUris."},
      {texts::kWholeImageSegmenter,        "WholeImageSegmenter"},
      {texts::kFaceRegionSegmenter,        "FaceRegionSegmenter"},
      {texts::kRegionNotRebuilt,           "RequestHandler: segmentation::deserializeImageRegion: "},
      {texts::kSegmenterInvalid,           "Given segmenter invalid."},
      {texts::kAddTaggerUnknown,           "RequestHandler: AddAnnotationsRequest: Tagger unknown "},
      {texts::kAddWithoutTargets,          "RequestHandler: AddAnnotationsRequest: Either registered images and a segmeter or registered image regions must be specified."},
      {texts::kAddWrongSegmenter,          "RequestHandler: AddAnnotationsRequest: Not allowed for specified segmenter. Use WholeImageSegmenter."},
      {texts::kAddImageNotRegistered,      "RequestHandler: AddAnnotationsRequest: image is not registered"},
      {texts::kAddRegionNotRegistered,     "RequestHandler: AddAnnotationsRequest: image region is not registered"},
      {texts::kAddRegionNotFace,           "RequestHandler: AddAnnotationsRequest: Tagger not allowed for specified image regions: "},
      {texts::kAnnotationsAdded,           "RequestHandler: AddTessivAnnotationRequest was successful"},
      {texts::kConfirmWithoutTargets,      "RequestHandler: ConfirmAnnotationsRequest: Registered images and a segmeter must be specified."},
      {texts::kConfirmWrongSegmenter,      "RequestHandler: ConfirmAnnotationsRequest: Not allowed for specified segmenter. Use WholeImageSegmenter."},
      {texts::kConfirmUnknown,             "RequestHandler: ConfirmAnnotationsRequest: Annotation unknown: "},
      {texts::kRegionsForPersonTaggerOnly, "RequestHandler: RemoveAnnotationRelationsRequest: Image regions allowed for CustomPersonTagger only"},
      {texts::kRemoveRelationsFailed,      "RequestHandler: RemoveAnnotationRelationsRequest: "},
      {texts::kRenameNotCustom,            "RequestHandler: RenameCustomAnnotationRequest: annotation is assigned by another tagger (non custom). Renaming is not implemented for those."},
      {texts::kNoFaceRegions,              "RequestHandler: RemoveFaceRegionsRequest: Only face regions can be removed. Image does not contain any face regions: "},
      {texts::kTagsDatabaseDisabled,       "RequestHandler: Database disabled! Unable to tag registered images. Try to pass unregistered images to the GetRecommendedTagsRequest"},
      {texts::kTagsOnlyCalculate,          "RequestHandler: The combination of unregistered images with a RecommendedTagsMode other than CALCULATE is not supported"},
      {texts::kTagsImageWithoutUri,        "RequestHandler: Each registered image must contain a file uri"},
      {texts::kTagsAnalyzedWithoutUri,     "RequestHandler: Each image to analyze must contain a file uri"},
      {texts::kTagsTaggerUnknown,          "RequestHandler: GetRecommendedTagsRequest: Tagger type unknown "},
      {texts::kTagsSegmenterUnknown,       "RequestHandler: GetRecommendedTagsRequest: Segmenter type unknown "},
      {texts::kTagsRegionNotFound,         "RequestHandler: GetRecommendedTagsRequest: Registered region not found: "},
      {texts::kTagsRegionNotReturnable,    "RequestHandler: GetRecommendedTagsRequest: Unable to return image region!"},
      {texts::kCalculateSegmenterUnknown,  "RequestHandler: CalculateRegionsRequest: Segmenter type unknown: "},
      {texts::kFaceIdentityExtractor,      "FaceIdentityExtractor"},
      {texts::kNoExtractorsLoaded,         "addRegion: No feature extractors loaded"},
      {texts::kFaceExtractorNotLoaded,     "addRegion: FaceIdentityExtractor is not loaded"},
      {texts::kOneFeatureExpected,         "addRegion: Expected exactly one feature for the region, but got "},
      {texts::kNoRegionDescriptor,         "addRegion: No descriptor computed for region"},
      {texts::kRegionFeaturesUncomputable, "RequestHandler: processImageRegions: unable to compute features for unregistered image regions"},
      {texts::kRegionFeaturesEmpty,        "RequestHandler: _processImageRegions: unregistered image region does not contain the relevant features: region id "},
  };
  // clang-format on
  for (auto const& [text, expected] : cases) EXPECT_EQ(text, expected);
}

// A text with values inside reads as one sentence, the values in their places.
TEST(QueryAndEditTextsTest, SentencesWithValuesAreWhole) {
  // clang-format off
  std::pair<std::string, std::string_view> const cases[] = {
      {texts::reSortThresholdMissing("SceneEmbeddingExtractor"), "RequestHandler: GetImagesRequest: Bad configuration for feature SceneEmbeddingExtractor. Missing re-sort threshold"},
      {texts::thresholdsMissing("SceneEmbeddingExtractor"),      "RequestHandler: _getFeatureThresholds: Bad configuration for feature type SceneEmbeddingExtractor. Missing thesholds for feature"},
      {texts::personTaggerWithoutRegions("CustomPersonTagger"),  "RequestHandler: AddAnnotationsRequest: CustomPersonTagger not allowed without specifying image regions."},
      {texts::regionsNeedPersonTagger("CustomPersonTagger"),     "RequestHandler: AddAnnotationsRequest: Specified tagger not supported if image regions are specified. Use CustomPersonTagger."},
      {texts::notAFaceRegion(42, "file:///photos/a.jpg"),        "RequestHandler: RemoveFaceRegionsRequest: RegionId 42 is not a face region in image file:///photos/a.jpg"},
      {texts::addRegionRowCount(2),                              "AddRegionOperation returned an unexpected number of results (2)"},
  };
  // clang-format on
  for (auto const& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

}  // namespace
}  // namespace qor::tessiv::engine
