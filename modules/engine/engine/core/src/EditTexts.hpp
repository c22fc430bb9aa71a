#pragma once

// The fixed texts of the annotation and face-region edits, word for word
// (the misspelt "segmeter" too: callers match on it). A text that ends in a
// value is written up to that value; a text with a value inside it is a
// function that returns the whole sentence.

#include <string>
#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off
// Adding and confirming annotations.
inline constexpr std::string_view kAddTaggerUnknown           = "RequestHandler: AddAnnotationsRequest: Tagger unknown ";
inline constexpr std::string_view kAddWithoutTargets          = "RequestHandler: AddAnnotationsRequest: Either registered images and a segmeter or registered image regions must be specified.";
inline constexpr std::string_view kAddWrongSegmenter          = "RequestHandler: AddAnnotationsRequest: Not allowed for specified segmenter. Use WholeImageSegmenter.";
inline constexpr std::string_view kAddImageNotRegistered      = "RequestHandler: AddAnnotationsRequest: image is not registered";
inline constexpr std::string_view kAddRegionNotRegistered     = "RequestHandler: AddAnnotationsRequest: image region is not registered";
inline constexpr std::string_view kAddRegionNotFace           = "RequestHandler: AddAnnotationsRequest: Tagger not allowed for specified image regions: ";
inline constexpr std::string_view kAnnotationsAdded           = "RequestHandler: AddTessivAnnotationRequest was successful";
inline constexpr std::string_view kConfirmWithoutTargets      = "RequestHandler: ConfirmAnnotationsRequest: Registered images and a segmeter must be specified.";
inline constexpr std::string_view kConfirmWrongSegmenter      = "RequestHandler: ConfirmAnnotationsRequest: Not allowed for specified segmenter. Use WholeImageSegmenter.";
inline constexpr std::string_view kConfirmUnknown             = "RequestHandler: ConfirmAnnotationsRequest: Annotation unknown: ";

// Removing and renaming.
inline constexpr std::string_view kRegionsForPersonTaggerOnly = "RequestHandler: RemoveAnnotationRelationsRequest: Image regions allowed for CustomPersonTagger only";
inline constexpr std::string_view kRemoveRelationsFailed      = "RequestHandler: RemoveAnnotationRelationsRequest: ";
inline constexpr std::string_view kRenameNotCustom            = "RequestHandler: RenameCustomAnnotationRequest: annotation is assigned by another tagger (non custom). Renaming is not implemented for those.";
inline constexpr std::string_view kNoFaceRegions              = "RequestHandler: RemoveFaceRegionsRequest: Only face regions can be removed. Image does not contain any face regions: ";
// clang-format on

inline std::string personTaggerWithoutRegions(std::string_view personTagger) {
  return "RequestHandler: AddAnnotationsRequest: " + std::string(personTagger) +
         " not allowed without specifying image regions.";
}
inline std::string regionsNeedPersonTagger(std::string_view personTagger) {
  return "RequestHandler: AddAnnotationsRequest: Specified tagger not supported if image regions "
         "are specified. Use " +
         std::string(personTagger) + ".";
}
inline std::string notAFaceRegion(unsigned long long regionId, std::string_view image) {
  return "RequestHandler: RemoveFaceRegionsRequest: RegionId " + std::to_string(regionId) +
         " is not a face region in image " + std::string(image);
}

}  // namespace qor::tessiv::engine::texts
