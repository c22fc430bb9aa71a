#pragma once

// The fixed texts of the analysis of a photo, its registration, completion
// and update, deregistration and file moves, and region rotation, word for
// word. A text followed by a value is written up to that value.

#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off
// The analysis of one photo (log lines and its one failure).
inline constexpr std::string_view kProcessImage               = "RequestHandler: processImage: ";
inline constexpr std::string_view kProcessImageOf             = "RequestHandler: processImage  \"";
inline constexpr std::string_view kQuote                      = "\"";
inline constexpr std::string_view kImageTooSmall              = ": image too small";
inline constexpr std::string_view kRegions                    = " regions";
inline constexpr std::string_view kWithFeaturesFrom           = " with features from ";
inline constexpr std::string_view kMissingPrecalculated       = ": missing precalculated features from ";
inline constexpr std::string_view kUnknownRegionDescriptor    = "RequestHandler: processImage: Tried to add descriptor ";
inline constexpr std::string_view kUnknownRegionDescriptorEnd = " for an unknown region";
inline constexpr std::string_view kNonFiniteLeftOut           = "left out values that are not finite numbers from ";

// Loading a photo for analysis.
inline constexpr std::string_view kThumbnailExtension         = ".jpg";
inline constexpr std::string_view kErrorImageFailed           = "Unable to insert error image into database";

// Registration.
inline constexpr std::string_view kRegister                   = "RequestHandler: RegisterImagesRequest:";
inline constexpr std::string_view kRegisterBlank              = "RequestHandler: RegisterImagesRequest: ";
inline constexpr std::string_view kImageExists                = "RequestHandler: RegisterImagesRequest: canceled. Image already exists.";
inline constexpr std::string_view kAliasExists                = "RequestHandler: RegisterImagesRequest: canceled. Image alias already exists.";
inline constexpr std::string_view kRegisterAliasFailed        = "RequestHandler: RegisterImagesRequest: image alias: ";
inline constexpr std::string_view kRegisteredPartially        = "RequestHandler: RegisterImagesRequest: Image registered partially. Some feature extractors, taggers or segmenters have been skipped, because the image did not fit the requirements.";
inline constexpr std::string_view kWholeImageSegmenterUnknown = "RequestHandler: RegisterImageRequest: Whole image segmenter is unknown";
inline constexpr std::string_view kRegisterFailedOf          = "RequestHandler: RegisterImagesRequest: not registered: \"";
inline constexpr std::string_view kRegisterFailedStatus       = "\" status ";
inline constexpr std::string_view kRegisterFailedText         = ": ";

// Completion.
inline constexpr std::string_view kComplete                   = "RequestHandler: CompleteImagesRequest:";
inline constexpr std::string_view kCompleteBlank              = "RequestHandler: CompleteImagesRequest: ";
inline constexpr std::string_view kCompleteAliasOriginal      = "RequestHandler: CompleteImagesRequest: Combination of image aliases with storeOriginal==true is not supported";
inline constexpr std::string_view kCompleteUrisFailed         = "RequestHandler: CompleteImagesRequest: GetFileUrisByIdsOperation: ";
inline constexpr std::string_view kCompleteNotByCustomId      = "RequestHandler: CompleteImagesRequest: GetFileUrisByIdsOperation: Request canceled. Image not registered (tried to find by custom ID).";
inline constexpr std::string_view kCompletePluginsFailed      = "RequestHandler: CompleteImagesRequest: GetImagesPluginsOperation: ";
inline constexpr std::string_view kCompleteStoreFailed        = "RequestHandler: CompleteImageOperation: ";
inline constexpr std::string_view kCompletedPartially         = "RequestHandler: CompleteImageOperation: Image registered partially. Some feature extractors, taggers or segmenters have been skipped, because the image did not fit the requirements.";

// Update.
inline constexpr std::string_view kUpdateBlank                = "RequestHandler: UpdateImagesRequest: ";
inline constexpr std::string_view kUpdateNotRegistered        = "RequestHandler: UpdateImagesRequest: Image not registered.";
inline constexpr std::string_view kUpdateNotAnalyzed          = "RequestHandler: UpdateImagesRequest: Image not analyzed.";
inline constexpr std::string_view kUpdateAliasNotRegistered   = "RequestHandler: UpdateImagesRequest: Image alias not registered.";
inline constexpr std::string_view kUpdateAliasNotAnalyzed     = "RequestHandler: UpdateImagesRequest: Image alias not analyzed.";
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
inline constexpr std::string_view kMoveSucceeded              = "UpdateFileUrisRequest was successful";
inline constexpr std::string_view kRenameNotRegistered        = "RequestHandler: UpdateFileUriRequest: Image is not registered";
inline constexpr std::string_view kRenameTargetTaken          = "RequestHandler: UpdateFileUriRequest: Another image is registered with the target file URI";
inline constexpr std::string_view kRenameFailed               = "RequestHandler: UpdateFileUriRequest: ";
inline constexpr std::string_view kRenameSucceeded            = "UpdateFileUriRequest was successful";

// Region rotation.
inline constexpr std::string_view kRotateReadFailed           = "RequestHandler: GetRegionsOperation: ";
inline constexpr std::string_view kRotateFailed              = "RotateRegionsForImagesRequest: Failed to rotate region for image: ";
inline constexpr std::string_view kRotateFailedRegion         = " and regionId: ";
inline constexpr std::string_view kRotateFailedType           = ". Region type: ";
inline constexpr std::string_view kRotateStoreFailed          = "RequestHandler: UpdateImageRegionsOperation failed: ";
inline constexpr std::string_view kRotateCountMismatch        = "Mismatch between number of updated region IDs: idsResult (";
inline constexpr std::string_view kRotateCountExpected        = ") vs expected total regions (";
inline constexpr std::string_view kRotateCountEnd             = ")";
// clang-format on

}  // namespace qor::tessiv::engine::texts
