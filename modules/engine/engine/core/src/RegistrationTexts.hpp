/*
 * Sentences that never change are std::string_view constants; sentences that carry a value are
 * inline functions that build a std::string by plain concatenation, so the header needs no source
 * file. Numbers are inserted with std::to_string and strings verbatim. The only quoting is the
 * literal double quotes some functions put around a file URI.
 */
#pragma once

// The fixed texts of the analysis of a photo, its registration, completion
// and update, deregistration and file moves, and region rotation, word for
// word. A text that ends in a value is written up to that value; a text with
// a value inside it is a function that returns the whole sentence.

#include <string>
#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off

// Loading a photo for analysis.
inline constexpr std::string_view kThumbnailExtension         = ".jpg";
// Carries no "RequestHandler:" prefix, unlike the registration and completion texts that follow.
inline constexpr std::string_view kErrorImageFailed           = "Unable to insert error image into database";

// Registration.
inline constexpr std::string_view kRegister                   = "RequestHandler: RegisterImagesRequest:";
// Same words as kRegister plus one trailing space, so a reason appended to it reads
// "RequestHandler: RegisterImagesRequest: reason", while kRegister itself ends at the colon.
inline constexpr std::string_view kRegisterBlank              = "RequestHandler: RegisterImagesRequest: ";
inline constexpr std::string_view kImageExists                = "RequestHandler: RegisterImagesRequest: canceled. Image already exists.";
inline constexpr std::string_view kAliasExists                = "RequestHandler: RegisterImagesRequest: canceled. Image alias already exists.";
// Ends in ": " so the alias failure's description can follow directly.
inline constexpr std::string_view kRegisterAliasFailed        = "RequestHandler: RegisterImagesRequest: image alias: ";
inline constexpr std::string_view kRegisteredPartially        = "RequestHandler: RegisterImagesRequest: Image registered partially. Some feature extractors, taggers or segmenters have been skipped, because the image did not fit the requirements.";
// Its prefix names RegisterImageRequest in the singular, so it does not start with kRegister, and
// a prefix test against kRegister does not match it.
inline constexpr std::string_view kWholeImageSegmenterUnknown = "RequestHandler: RegisterImageRequest: Whole image segmenter is unknown";

// Completion.
inline constexpr std::string_view kComplete                   = "RequestHandler: CompleteImagesRequest:";
// Same words as kComplete plus one trailing space, for appending a reason.
inline constexpr std::string_view kCompleteBlank              = "RequestHandler: CompleteImagesRequest: ";
inline constexpr std::string_view kCompleteAliasOriginal      = "RequestHandler: CompleteImagesRequest: Combination of image aliases with storeOriginal==true is not supported";
inline constexpr std::string_view kCompleteUrisFailed         = "RequestHandler: CompleteImagesRequest: GetFileUrisByIdsOperation: ";
// Begins with the full text of kCompleteUrisFailed, so a prefix test against that text also
// matches this fixed sentence.
inline constexpr std::string_view kCompleteNotByCustomId      = "RequestHandler: CompleteImagesRequest: GetFileUrisByIdsOperation: Request canceled. Image not registered (tried to find by custom ID).";
inline constexpr std::string_view kCompletePluginsFailed      = "RequestHandler: CompleteImagesRequest: GetImagesPluginsOperation: ";
// Names CompleteImageOperation right after "RequestHandler: ", so neither kComplete nor
// kCompleteBlank is a prefix of this text or of kCompletedPartially.
inline constexpr std::string_view kCompleteStoreFailed        = "RequestHandler: CompleteImageOperation: ";
inline constexpr std::string_view kCompletedPartially         = "RequestHandler: CompleteImageOperation: Image registered partially. Some feature extractors, taggers or segmenters have been skipped, because the image did not fit the requirements.";

// Update.
inline constexpr std::string_view kUpdateBlank                = "RequestHandler: UpdateImagesRequest: ";
inline constexpr std::string_view kUpdateNotRegistered        = "RequestHandler: UpdateImagesRequest: Image not registered.";
inline constexpr std::string_view kUpdateNotAnalyzed          = "RequestHandler: UpdateImagesRequest: Image not analyzed.";
inline constexpr std::string_view kUpdateAliasNotRegistered   = "RequestHandler: UpdateImagesRequest: Image alias not registered.";
inline constexpr std::string_view kUpdateAliasNotAnalyzed     = "RequestHandler: UpdateImagesRequest: Image alias not analyzed.";
// The mode's value follows the colon and space.
inline constexpr std::string_view kUpdateUnknownMode          = "RequestHandler: UpdateImagesRequest: unknown TaggerUpdateAnnotationsMode: ";
inline constexpr std::string_view kUpdateStoreFailed          = "RequestHandler: UpdateImagesRequest: UpdateImageOperation: ";
inline constexpr std::string_view kUpdateStatusFailed         = "RequestHandler: UpdateImagesRequest: SetAnalysisStatusOperation: ";
inline constexpr std::string_view kUpdatedPartially           = "RequestHandler: UpdateImagesRequest: Image registered partially. Some feature extractors, taggers or segmenters have been skipped, because the image did not fit the requirements.";

// Deregistration and file moves.
inline constexpr std::string_view kDeregisterNothing          = "RequestHandler: DeregisterImagesRequest: Either registeredImages or directoriesToDeregister must be specified.";
inline constexpr std::string_view kDeregisterScheme           = "RequestHandler: DeregisterImagesRequest: Invalid scheme. Directory has to use file scheme.";
inline constexpr std::string_view kDeregisterFailed           = "RequestHandler: DeregisterImagesRequest: deregistration failed: ";
inline constexpr std::string_view kMoveSourceScheme           = "RequestHandler: UpdateFileUrisRequest: Invalid scheme. Source directory has to use file scheme.";
inline constexpr std::string_view kMoveTargetScheme           = "RequestHandler: UpdateFileUrisRequest: Invalid scheme. Target directory has to use file scheme.";
inline constexpr std::string_view kMoveFailed                 = "RequestHandler: UpdateFileUrisRequest: ";
// The two success texts carry no "RequestHandler:" prefix, unlike the failures around them.
inline constexpr std::string_view kMoveSucceeded              = "UpdateFileUrisRequest was successful";
inline constexpr std::string_view kRenameNotRegistered        = "RequestHandler: UpdateFileUriRequest: Image is not registered";
inline constexpr std::string_view kRenameTargetTaken          = "RequestHandler: UpdateFileUriRequest: Another image is registered with the target file URI";
inline constexpr std::string_view kRenameFailed               = "RequestHandler: UpdateFileUriRequest: ";
inline constexpr std::string_view kRenameSucceeded            = "UpdateFileUriRequest was successful";

// Region rotation.
inline constexpr std::string_view kRotateReadFailed           = "RequestHandler: GetRegionsOperation: ";
// The storing failure adds "failed" before the colon; the reading failure does not.
inline constexpr std::string_view kRotateStoreFailed          = "RequestHandler: UpdateImageRegionsOperation failed: ";
// clang-format on

// The analysis of one photo: a log line per plug-in step, and its one failure.
inline std::string processImageStep(std::string_view plugin) {
  // Example: plugin "P" gives "RequestHandler: processImage: P". The other processImage texts
  // below write this same prefix out again instead of calling this function.
  return "RequestHandler: processImage: " + std::string(plugin);
}
inline std::string imageTooSmallFor(std::string_view plugin) {
  return "RequestHandler: processImage: " + std::string(plugin) + ": image too small";
}
inline std::string regionsFound(std::string_view segmenter, unsigned long long count) {
  // The count is written as is, with no singular form: a count of 1 for segmenter S reads
  // "RequestHandler: processImage: S: 1 regions".
  return "RequestHandler: processImage: " + std::string(segmenter) + ": " + std::to_string(count) +
         " regions";
}
inline std::string withFeaturesFrom(std::string_view plugin, std::string_view source) {
  return "RequestHandler: processImage: " + std::string(plugin) + " with features from " +
         std::string(source);
}
inline std::string missingPrecalculated(std::string_view extractor, std::string_view tagger) {
  return "RequestHandler: processImage: " + std::string(extractor) +
         ": missing precalculated features from " + std::string(tagger);
}
// `plugins` is a list of names separated by ", "; the photo is named by its
// file URI, as the registration's lines name it.
inline std::string nonFiniteLeftOut(std::string_view plugins, std::string_view fileUri) {
  // The URI goes between double quotes with no escaping, so a quote inside the URI is not set
  // apart from the closing one.
  return "RequestHandler: processImage: left out values that are not finite numbers from " +
         std::string(plugins) + " for \"" + std::string(fileUri) + "\"";
}
// The faces plug-ins left out of a photo's results while the photo kept the
// rest: each face by its plug-in, its region (`region` 0 for a face the
// segmenter gave no region) and its upright bounds in pixels of the photo
// (left, top, width x height), and why; `faces` lists them separated by "; ".
inline constexpr std::string_view kFittedFarOff = "fitted far off";
inline constexpr std::string_view kEmptyPicture = "empty picture";
inline std::string leftOutFace(std::string_view plugin, long long region, int left, int top,
                               int width, int height, std::string_view reason) {
  // Example: plugin P, region 7, bounds 10, 20, 30, 40 and kFittedFarOff give "P region 7 at 10,20
  // 30x40: fitted far off". Region 0 gives "P face at 10,20 30x40: fitted far off". Any other
  // value, negative included, is written as a region number.
  return std::string(plugin) + (region == 0 ? " face" : " region " + std::to_string(region)) +
         " at " + std::to_string(left) + "," + std::to_string(top) + " " + std::to_string(width) +
         "x" + std::to_string(height) + ": " + std::string(reason);
}
inline std::string facesLeftOut(std::string_view faces, std::string_view fileUri) {
  // Expects `faces` already joined. Example: faces "P face at 1,2 3x4: empty picture" and URI u
  // give "RequestHandler: processImage: left out faces P face at 1,2 3x4: empty picture for "u"".
  return "RequestHandler: processImage: left out faces " + std::string(faces) + " for \"" +
         std::string(fileUri) + "\"";
}
inline std::string processImageOf(std::string_view fileUri) {
  // Two spaces, not ": ", separate processImage from the quoted URI here, so matching this line by
  // its text must keep them.
  return "RequestHandler: processImage  \"" + std::string(fileUri) + "\"";
}
inline std::string unknownRegionDescriptor(std::string_view extractor) {
  return "RequestHandler: processImage: Tried to add descriptor " + std::string(extractor) +
         " for an unknown region";
}

// Registration.
inline std::string registerFailed(std::string_view fileUri, unsigned long long status,
                                  std::string_view description) {
  // Example: URI u, status 5 and description d give "RequestHandler: RegisterImagesRequest: not
  // registered: "u" status 5: d". The status is written in decimal.
  return "RequestHandler: RegisterImagesRequest: not registered: \"" + std::string(fileUri) +
         "\" status " + std::to_string(status) + ": " + std::string(description);
}

// Region rotation.
inline std::string rotateFailed(std::string_view fileUri, unsigned long long regionId,
                                unsigned long long regionType) {
  // Has no "RequestHandler: " prefix and leaves the URI unquoted. The region type is written as
  // its number.
  return "RotateRegionsForImagesRequest: Failed to rotate region for image: " +
         std::string(fileUri) + " and regionId: " + std::to_string(regionId) +
         ". Region type: " + std::to_string(regionType);
}
inline std::string rotateCountMismatch(unsigned long long updated, unsigned long long expected) {
  // Example: 4 and 5 give "Mismatch between number of updated region IDs: idsResult (4) vs
  // expected total regions (5)".
  return "Mismatch between number of updated region IDs: idsResult (" + std::to_string(updated) +
         ") vs expected total regions (" + std::to_string(expected) + ")";
}

}  // namespace qor::tessiv::engine::texts
