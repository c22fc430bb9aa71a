/*
 * Collects the fixed error and log texts of the similarity searches, their sessions, the distance
 * limits and duplicate finding. Fixed texts are string_view constants with static storage, and
 * callers convert them with std::string(...) before joining them, as the session manager does with
 * its own texts. The functions take string_view arguments, so literals, strings and views all fit,
 * and each function returns a new std::string.
 */
#pragma once

// The fixed texts of the similarity searches and their sessions, word for
// word. A text that ends in a value is written up to that value; a text with
// a value inside it is a function that returns the whole sentence.

#include <string>
#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off
// Retrieval sessions.
inline constexpr std::string_view kRetrievalStartCodes         = "RETRIEVAL START using bitcodes...";
// The two start texts differ only in the data searched, bitcodes or descriptors.
inline constexpr std::string_view kRetrievalStartDescriptors   = "RETRIEVAL START using descriptors...";
inline constexpr std::string_view kRetrievalDone               = "RETRIEVAL DONE";
// _setSearchOptions sets the bitcode mapper only when bitcodes are enabled in the configuration,
// so with bitcodes disabled no mapper is set.
inline constexpr std::string_view kNoMapperMap                 = "Must call RetrievalSession::setBitcodeMapper first!";
// The four operation texts end in ": ", so the failing operation's own text follows directly; the
// count variants add " (count)" after the operation's name.
inline constexpr std::string_view kCodeCountFailed             = "BitcodeRetrievalOperation (count): ";
inline constexpr std::string_view kCodeSearchFailed            = "BitcodeRetrievalOperation: ";
inline constexpr std::string_view kDescriptorCountFailed       = "RetrievalOperation (count): ";
inline constexpr std::string_view kDescriptorSearchFailed      = "RetrievalOperation: ";

// Similar-images search.
inline constexpr std::string_view kCountOfSeveralFeatures      = "getCount is not implemented for featureTypes().size() > 1";
// These two end in a space, so the unknown type's name can follow directly.
inline constexpr std::string_view kFeatureTypeUnknown          = "Feature type unknown ";
inline constexpr std::string_view kSegmenterTypeUnknown        = "Segmenter type unknown ";
inline constexpr std::string_view kExampleWithoutFeatures      = "registered image does not contain the relevant features";
inline constexpr std::string_view kFeatureDataOfSeveralTypes   = "Search by feature data is not implemented for multiple feature types.";
// _replyOfSession throws this text with UNSPECIFIED_ERROR when the counted type is empty or absent
// from the session's counts.
inline constexpr std::string_view kCountNotRetrieved           = "Retrieval did not retrieve count for specified feature.";

// Text-prompt search.
inline constexpr std::string_view kNoTextEncoderAssigned       = "Feature type not associated with a text encoder ";
// Ends with an exclamation mark and takes no value.
inline constexpr std::string_view kEmptyQueryDescriptor        = "Got an empty query descriptor!";

// Similar-faces search.
inline constexpr std::string_view kRegionsWithoutImages        = "registered image regions without registered image given";
inline constexpr std::string_view kNoExampleRegion             = "no example region given";
inline constexpr std::string_view kTooManyExampleFaces         = "too many example face regions given";
// This and the next text differ only in the words registered and unregistered for the image; both
// speak of unregistered regions.
inline constexpr std::string_view kNoShapesOfRegistered        = "No unregistered regions specified for registered image";
inline constexpr std::string_view kNoShapesOfUnregistered      = "No unregistered regions specified for unregistered image";
// This text, the next two and kFacesImageDataFailed already start with "RequestHandler: ", the
// form that answerSearch otherwise adds through its prefix.
inline constexpr std::string_view kShapesWithoutFileUri        = "RequestHandler: To use unregistered image regions, images have to be specified by file URI";
inline constexpr std::string_view kShapesOfMixedSegmenters     = "RequestHandler: SegmenterType of all unregistered regions of an image must be the same";
// Names the request and the operation, and ends in ": " so the operation's text can follow.
inline constexpr std::string_view kFaceSearchFailed            = "RequestHandler: GetSimilarFaces: GetSimilarFacesOperation: ";
// Takes no value and no prefix of its own.
inline constexpr std::string_view kConjunctionNotImplemented   = "Not implemented for conjunction";
inline constexpr std::string_view kFacesImageDataFailed        = "RequestHandler: GetImageDataOperation: ";

// Distance limits.
inline constexpr std::string_view kClusteringWithCodes         = "RequestHandler: GetDistanceLimitRequest: combination of DistanceLimitApplication::IMAGE_CLUSTERING and withBitcodes is not supported";
// Ends in ": ", followed by the application.
inline constexpr std::string_view kUnknownApplication          = "Unknown distance limit application: ";
// Ends in "feature type ", followed by the type's name.
inline constexpr std::string_view kNoLimitOfLevel              = "No distance limits configured for specified parameters for feature type ";

// Duplicate finding and filtering.
inline constexpr std::string_view kDuplicatesPrefix            = "RequestHandler: FindDuplicateImagesRequest: ";
inline constexpr std::string_view kUnknownMethod               = "An unknown FindDuplicatesMethod was specified!";
// A whole sentence that takes no value.
inline constexpr std::string_view kNoCodes                     = "No bitcodes found!";
// Ends in ": " so the descriptor operation's text can follow.
inline constexpr std::string_view kReadDescriptorsFailed       = "GetDescriptorOperation: ";
inline constexpr std::string_view kUnmatchedDescriptor         = "Could not match result to query!";
// clang-format on

// Retrieval sessions.
inline std::string noMapper(std::string_view featureType) {
  // std::string(featureType) is needed because, before C++26, no operator+ joins a std::string and
  // a std::string_view.
  return "Trying to use bitcodes with feature type " + std::string(featureType) +
         " that has no bitcode mapper";
}
inline std::string noDistanceMeasure(std::string_view featureType) {
  // The type's name sits inside the sentence, which goes on after it.
  return "Distance measure for " + std::string(featureType) +
         " not assigned! Please check letter case.";
}
inline std::string sessionThresholdsMissing(std::string_view featureType) {
  // Has the same sentence as the error of _getFeatureThresholds, but starts with
  // RetrievalSession's method name instead of RequestHandler's.
  return "RetrievalSession::getFeatureThresholds: Bad configuration for feature type " +
         std::string(featureType) + ". Missing thesholds for feature";
}
inline std::string reSorting(std::string_view featureType, std::string_view reSortFeature) {
  // reSorting("X", "Y") gives "RetrievalSession: perform re-sorting on feature list X with
  // re-sorting feature Y".
  return "RetrievalSession: perform re-sorting on feature list " + std::string(featureType) +
         " with re-sorting feature " + std::string(reSortFeature);
}

// Similar-images search.
inline std::string noRegionsOfSegmenter(std::string_view fileUri) {
  // The file URI is set in double quotes, as it is in regionDoesNotMatch.
  return "Image \"" + std::string(fileUri) + "\" does not have regions for specified segmenters";
}
inline std::string regionDoesNotMatch(std::string_view fileUri) {
  return "Region for given segmenter in image \"" + std::string(fileUri) +
         "\" does not match used region.";
}

// Text-prompt search.
inline std::string textEncoderNotLoaded(std::string_view featureType) {
  // The type's name sits inside the sentence, which ends with an exclamation mark.
  return "Associated text encoder for feature type " + std::string(featureType) + " not found!";
}

// Similar-faces search.
inline std::string facesNoDistanceMeasure(std::string_view featureType) {
  // Starts with the RequestHandler method name _getDistanceMeasure, unlike noDistanceMeasure for
  // sessions.
  return "RequestHandler: _getDistanceMeasure: Bad configuration for feature type " +
         std::string(featureType) + ". Missing distance measure assignment";
}
inline std::string segmenterUnknownToFeatureType(std::string_view segmenterType,
                                                 std::string_view featureType) {
  // segmenterUnknownToFeatureType("S", "F") gives "Segmenter type S unknown to feature type F".
  return "Segmenter type " + std::string(segmenterType) + " unknown to feature type " +
         std::string(featureType);
}

// Distance limits; the limits of bitcodes add " with bitcodes".
inline std::string bitcodesSuffix(bool withBitcodes) {
  // Returns an empty string without bitcodes, so the three limit texts then end at the type's
  // name.
  return withBitcodes ? " with bitcodes" : "";
}
inline std::string noRestrictiveLimit(std::string_view featureType, bool withBitcodes) {
  // noRestrictiveLimit("F", true) gives "RequestHandler: No restrictive distance limit configured
  // for feature type F with bitcodes"; with false, the text ends at F.
  return "RequestHandler: No restrictive distance limit configured for feature type " +
         std::string(featureType) + bitcodesSuffix(withBitcodes);
}
inline std::string noLooseLimit(std::string_view featureType, bool withBitcodes) {
  return "RequestHandler: No loose distance limit configured for feature type " +
         std::string(featureType) + bitcodesSuffix(withBitcodes);
}
inline std::string looseNotAboveRestrictive(std::string_view featureType, bool withBitcodes) {
  // The two adjacent literals are joined at compile time into one literal before the + with the
  // type's name.
  return "RequestHandler: Configured loose distance limit is <= restrictive distance limit for "
         "feature type " +
         std::string(featureType) + bitcodesSuffix(withBitcodes);
}

// Duplicate finding and filtering.
inline std::string duplicatesUnknownFeature(std::string_view featureType) {
  // Unlike most texts here, this one ends with a full stop after the type's name.
  return "Unknown feature type " + std::string(featureType) + ".";
}
inline std::string missingCodeAssignment(std::string_view featureType) {
  // The type's name sits inside the sentence, which goes on after it.
  return "Bad configuration for feature type " + std::string(featureType) +
         ". Missing bitcode assignment";
}
inline std::string tooManyBits(unsigned long long requested, unsigned long long codeLength) {
  // tooManyBits(40, 32) gives "Specified number of bits (request.numberOfBitsToUse()=40) exceeds
  // the length of the bitcode (32)"; std::to_string writes both numbers in decimal.
  return "Specified number of bits (request.numberOfBitsToUse()=" + std::to_string(requested) +
         ") exceeds the length of the bitcode (" + std::to_string(codeLength) + ")";
}

}  // namespace qor::tessiv::engine::texts
