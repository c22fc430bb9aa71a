/*
 * Holds the fixed messages the request parsers raise when they reject input, as constexpr string
 * views, so every parser file uses the same bytes. The texts ending in ": " are prefixes: the
 * parsers append the offending enum's number with numberText. For example, an unknown duplicate
 * type 9 reads as the duplicate-type prefix followed by "9".
 */
#pragma once

// The texts the request parser throws, compared by callers and tests byte for
// byte. The three "ApiResponseComposer" texts are the parser's own, kept in
// the words callers have always seen.

#include <string_view>

namespace qor::tessiv::api::parsing::texts {

// clang-format off
inline constexpr std::string_view kTermEmpty            = "ApiRequestParser: Unable to convert annotations. AnnotationTerm is empty";
inline constexpr std::string_view kTermUnknown          = "ApiRequestParser: Unable to convert annotations. AnnotationTerm is unknown";
inline constexpr std::string_view kTermTooDeep          = "ApiRequestParser: Unable to convert annotations. AnnotationTerm is too deep";
inline constexpr std::string_view kRegionNotImplemented = "given ImageRegion not implemented";
inline constexpr std::string_view kFaceType             = "ApiResponseComposer: can not convert FaceType to RegionType";
inline constexpr std::string_view kSpecialStatus        = "ApiResponseComposer: can not convert ImagesSpecialStatus";
inline constexpr std::string_view kRecommendedTagsMode  = "ApiResponseComposer: can not convert RecommendedTagsMode";
inline constexpr std::string_view kTaggerMode           = "ApiRequestParser: Unable to convert unknown TaggerUpdateAnnotationsMode";
// Unlike its neighbours, this text has no parser prefix and ends with advice to call setPlugins
// first.
inline constexpr std::string_view kTaggerModeInFull     = "set TaggerUpdateAnnotationsMode is not allowed in full update. Call setPlugins first to specify taggerTypes.";
inline constexpr std::string_view kDeregisterNothing    = "ApiRequestParser: DeregisterImagesData: Either registered images or directories must be specified";
// Raised when a search gives a descriptor but names zero feature types or more than one.
inline constexpr std::string_view kFeatureDataTypes     = "search with FeatureData is implemented only for exactly one FeatureType";
// Raised when the level lies outside LOOSE..RESTRICTIVE. The two application texts differ only in
// the request named, so callers can tell which parser rejected the value.
inline constexpr std::string_view kLevel                = "GetDistanceLimitData: Unknown DistanceLimitLevel: ";
inline constexpr std::string_view kApplication          = "GetDistanceLimitData: Unknown DistanceLimitApplication: ";
inline constexpr std::string_view kConvertApplication   = "ConvertDistanceLimitData: Unknown DistanceLimitApplication: ";
inline constexpr std::string_view kDuplicateType        = "FindDuplicateImagesData: Unknown FindDuplicateImagesDataType: ";
// Raised at the first cluster member whose custom id has no file URI, so one missing entry rejects
// the whole request.
inline constexpr std::string_view kFileUrisRequired     = "FilterDuplicateImagesByFileHashesData: File URIs are required for all images";
// clang-format on

}  // namespace qor::tessiv::api::parsing::texts
