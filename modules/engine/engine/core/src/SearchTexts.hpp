#pragma once

// The fixed texts of the similarity searches and their sessions, word for
// word. A text followed by a value is written up to that value.

#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off
// Retrieval sessions.
inline constexpr std::string_view kRetrievalStartCodes         = "RETRIEVAL START using bitcodes...";
inline constexpr std::string_view kRetrievalStartDescriptors   = "RETRIEVAL START using descriptors...";
inline constexpr std::string_view kRetrievalDone               = "RETRIEVAL DONE";
inline constexpr std::string_view kNoMapperMap                 = "Must call RetrievalSession::setBitcodeMapper first!";
inline constexpr std::string_view kNoMapper                    = "Trying to use bitcodes with feature type ";
inline constexpr std::string_view kNoMapperEnd                 = " that has no bitcode mapper";
inline constexpr std::string_view kCodeCountFailed             = "BitcodeRetrievalOperation (count): ";
inline constexpr std::string_view kCodeSearchFailed            = "BitcodeRetrievalOperation: ";
inline constexpr std::string_view kDescriptorCountFailed       = "RetrievalOperation (count): ";
inline constexpr std::string_view kDescriptorSearchFailed      = "RetrievalOperation: ";
inline constexpr std::string_view kNoDistanceMeasure           = "Distance measure for ";
inline constexpr std::string_view kNoDistanceMeasureEnd        = " not assigned! Please check letter case.";
inline constexpr std::string_view kSessionThresholdsMissing    = "RetrievalSession::getFeatureThresholds: Bad configuration for feature type ";
inline constexpr std::string_view kReSorting                   = "RetrievalSession: perform re-sorting on feature list ";
inline constexpr std::string_view kReSortingWith               = " with re-sorting feature ";

// Similar-images search.
inline constexpr std::string_view kCountOfSeveralFeatures      = "getCount is not implemented for featureTypes().size() > 1";
inline constexpr std::string_view kFeatureTypeUnknown          = "Feature type unknown ";
inline constexpr std::string_view kSegmenterTypeUnknown        = "Segmenter type unknown ";
inline constexpr std::string_view kImage                       = "Image ";
inline constexpr std::string_view kNoRegionsOfSegmenter        = " does not have regions for specified segmenters";
inline constexpr std::string_view kRegionOfImage               = "Region for given segmenter in image ";
inline constexpr std::string_view kRegionDoesNotMatch          = " does not match used region.";
inline constexpr std::string_view kExampleWithoutFeatures      = "registered image does not contain the relevant features";
inline constexpr std::string_view kFeatureDataOfSeveralTypes   = "Search by feature data is not implemented for multiple feature types.";
inline constexpr std::string_view kCountNotRetrieved           = "Retrieval did not retrieve count for specified feature.";

// Text-prompt search.
inline constexpr std::string_view kNoTextEncoderAssigned       = "Feature type not associated with a text encoder ";
inline constexpr std::string_view kTextEncoderNotLoaded        = "Associated text encoder for feature type ";
inline constexpr std::string_view kTextEncoderNotLoadedEnd     = " not found!";
inline constexpr std::string_view kEmptyQueryDescriptor        = "Got an empty query descriptor!";

// Similar-faces search.
inline constexpr std::string_view kRegionsWithoutImages        = "registered image regions without registered image given";
inline constexpr std::string_view kNoExampleRegion             = "no example region given";
inline constexpr std::string_view kTooManyExampleFaces         = "too many example face regions given";
inline constexpr std::string_view kFacesNoDistanceMeasure      = "RequestHandler: _getDistanceMeasure: Bad configuration for feature type ";
inline constexpr std::string_view kFacesNoDistanceMeasureEnd   = ". Missing distance measure assignment";
inline constexpr std::string_view kFacesSegmenterType          = "Segmenter type ";
inline constexpr std::string_view kFacesUnknownToFeatureType   = " unknown to feature type ";
inline constexpr std::string_view kNoShapesOfRegistered        = "No unregistered regions specified for registered image";
inline constexpr std::string_view kNoShapesOfUnregistered      = "No unregistered regions specified for unregistered image";
inline constexpr std::string_view kShapesWithoutFileUri        = "RequestHandler: To use unregistered image regions, images have to be specified by file URI";
inline constexpr std::string_view kShapesOfMixedSegmenters     = "RequestHandler: SegmenterType of all unregistered regions of an image must be the same";
inline constexpr std::string_view kFaceSearchFailed            = "RequestHandler: GetSimilarFaces: GetSimilarFacesOperation: ";
inline constexpr std::string_view kConjunctionNotImplemented   = "Not implemented for conjunction";
inline constexpr std::string_view kFacesImageDataFailed        = "RequestHandler: GetImageDataOperation: ";

// Distance limits.
inline constexpr std::string_view kClusteringWithCodes         = "RequestHandler: GetDistanceLimitRequest: combination of DistanceLimitApplication::IMAGE_CLUSTERING and withBitcodes is not supported";
inline constexpr std::string_view kUnknownApplication          = "Unknown distance limit application: ";
inline constexpr std::string_view kNoLimitOfLevel              = "No distance limits configured for specified parameters for feature type ";
inline constexpr std::string_view kNoRestrictiveLimit          = "RequestHandler: No restrictive distance limit configured for feature type ";
inline constexpr std::string_view kNoLooseLimit                = "RequestHandler: No loose distance limit configured for feature type ";
inline constexpr std::string_view kLooseNotAboveRestrictive    = "RequestHandler: Configured loose distance limit is <= restrictive distance limit for feature type ";
inline constexpr std::string_view kWithCodes                   = " with bitcodes";

// Duplicate finding and filtering.
inline constexpr std::string_view kDuplicatesPrefix            = "RequestHandler: FindDuplicateImagesRequest: ";
inline constexpr std::string_view kUnknownMethod               = "An unknown FindDuplicatesMethod was specified!";
inline constexpr std::string_view kDuplicatesUnknownFeature    = "Unknown feature type ";
inline constexpr std::string_view kMissingCodeAssignment       = "Bad configuration for feature type ";
inline constexpr std::string_view kMissingCodeAssignmentEnd    = ". Missing bitcode assignment";
inline constexpr std::string_view kTooManyBits                 = "Specified number of bits (request.numberOfBitsToUse()=";
inline constexpr std::string_view kTooManyBitsMiddle           = ") exceeds the length of the bitcode (";
inline constexpr std::string_view kNoCodes                     = "No bitcodes found!";
inline constexpr std::string_view kReadDescriptorsFailed       = "GetDescriptorOperation: ";
inline constexpr std::string_view kUnmatchedDescriptor         = "Could not match result to query!";
// clang-format on

}  // namespace qor::tessiv::engine::texts
