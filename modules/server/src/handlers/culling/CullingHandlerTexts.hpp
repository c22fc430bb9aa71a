/*
 * Gathers the culling handlers' fixed texts as constexpr string_view constants, grouped into
 * operation names, failure descriptions and progress-line pieces, with two inline functions for
 * the texts that take values. Nothing here holds state. Users concatenate the pieces, so the
 * leading and trailing punctuation and spaces are part of each text and must stay exactly as
 * written.
 */
#pragma once

// Every fixed text of the culling request handlers, word for word: the
// plug-in and the logs match on them. Error lines get the call-site prefix
// when written; a text with values is a function returning it whole.

#include <string>
#include <string_view>

#include "Joined.hpp"

namespace qor::lrplugin::request_handling::request_handler::culling_texts {

// clang-format off
// Operations named in error translations.
inline constexpr std::string_view kAddProjectOperation       = "AddCullingProjectOperation";
inline constexpr std::string_view kAdjustProjectOperation    = "AdjustCullingProjectOperation";
inline constexpr std::string_view kGetConfigurationOperation = "GetCullingConfigurationOperation";
inline constexpr std::string_view kGetProjectsOperation      = "GetCullingProjectsOperation";
inline constexpr std::string_view kGetProjectPhotosOperation = "GetCullingProjectPhotosOperation";
inline constexpr std::string_view kGetClustersOperation      = "GetCullingClustersOperation";
inline constexpr std::string_view kDeleteProjectOperation    = "DeleteCullingProjectOperation";
inline constexpr std::string_view kRemoveClustersOperation   = "removeClustersFromProjectOperation";

// Failure descriptions.
inline constexpr std::string_view kDuringGrouping            = "exception during grouping of photos: ";
// Each failure description ends in ": " so that a further message, such as the exception's text,
// can follow it directly.
inline constexpr std::string_view kDuringStart               = "exception during start culling: ";
inline constexpr std::string_view kDuringSmartSelection      = "exception during smart selection: ";
inline constexpr std::string_view kDuringSorting             = "exception during sorting of photos: ";
inline constexpr std::string_view kDuringVerification        = "exception during verification of culling project: ";
inline constexpr std::string_view kDuringRetrieval           = "exception during database retrieval: ";
inline constexpr std::string_view kDuringGetProjects         = "exception during GetCullingProjectsOperation: ";
inline constexpr std::string_view kDuringDeleteProject       = "exception during DeleteCullingProjectOperation: ";
inline constexpr std::string_view kUnknownProject            = "Unknown culling project in GetCullingConfigurationOperation: ";
// Unlike its neighbours, this one is a complete line with no trailing separator and no counts to
// add.
inline constexpr std::string_view kUnequalTimestamps         = "handleRequest: photos.size() != timestamps.size()";
// The three count texts end in an open parenthesis, so the numbers and the rest of the line are
// added behind them by whoever writes the message.
inline constexpr std::string_view kTimestampCount            = "Number of timestamps does not match number of PhotoIDs (";
inline constexpr std::string_view kCustomIdCount             = "Number of customIds does not match number of PhotoIDs (";
inline constexpr std::string_view kFileUriCount              = "Number of customIds does not match number of fileUris (";
inline constexpr std::string_view kOverallList               = "overallList";
// Ends in ": " to stand in front of a further message.
inline constexpr std::string_view kSortingPrefix             = "RequestHandlerSortCullingClusterPhotos: ";
inline constexpr std::string_view kEmptyList                 = "Received an empty list!";
inline constexpr std::string_view kNameTaken                 = "handleRequest: the subcollection has a cluster of that name already: ";

// Progress lines (behind the class name).
inline constexpr std::string_view kProject                   = ": project: ";
// kProject continues a line behind the class name with a colon, while kSecondProject continues one
// with a comma. The other pieces below keep the same rule: a leading ": " or ", " and a trailing
// space where a value follows.
inline constexpr std::string_view kSecondProject             = ", project: ";
inline constexpr std::string_view kPhotos                    = ", photos: ";
inline constexpr std::string_view kPreRejected               = ", pre-rejected: ";
inline constexpr std::string_view kPreSelected               = ", pre-selected: ";
inline constexpr std::string_view kGroupBy                   = ", group by: ";
inline constexpr std::string_view kClustersCount             = ", clusters: ";
inline constexpr std::string_view kRelevantGroupings         = ", relevant groupings: ";
// kWaitForCheck and kDoneWaiting are whole lines behind the class name, with no value to add.
inline constexpr std::string_view kWaitForCheck              = ": Wait for culling consistency check";
inline constexpr std::string_view kDoneWaiting               = ": Done waiting for culling consistency check";
inline constexpr std::string_view kClusters                  = ": clusters: ";
inline constexpr std::string_view kRejectedCount             = ", rejected: ";
inline constexpr std::string_view kSelectedCount             = ": selected: ";
inline constexpr std::string_view kDelete                    = ": Delete ";
inline constexpr std::string_view kClusterFromProject        = " cluster from project ";
inline constexpr std::string_view kSubcollection             = ", subcollection ";
inline constexpr std::string_view kOldProjects               = " old culling projects";
// A bare separator with a space on each side, for a pair of numbers such as 3 / 10.
inline constexpr std::string_view kOf                        = " / ";
inline constexpr std::string_view kDone                      = ": done";

// The texts with values, whole.
inline std::string noPhotoId(std::string_view fileUri) {
  // Example: the fileUri a.jpg gives Could not find corresponding photo id for image 'a.jpg'. An
  // empty fileUri gives two adjacent quotes.
  return joined("Could not find corresponding photo id for image '", fileUri, "'");
}
// Behind the class name.
inline std::string nothingToDo(std::string_view projects) {
  // Takes the count already as text. With "0" it returns ": Nothing to do (0 culling projects)",
  // leading colon included.
  return joined(": Nothing to do (", projects, " culling projects)");
}
// clang-format on

}  // namespace qor::lrplugin::request_handling::request_handler::culling_texts
