#pragma once

// Every fixed text of the culling request handlers, word for word: the
// plug-in and the logs match on them. Error lines get the call-site prefix
// when written; a text followed by a value is written up to that value.

namespace qor::lrplugin::request_handling::request_handler::culling_texts {

// clang-format off
// Operations named in error translations.
inline constexpr char ADD_PROJECT_OPERATION[]      = "AddCullingProjectOperation";
inline constexpr char ADJUST_PROJECT_OPERATION[]   = "AdjustCullingProjectOperation";
inline constexpr char GET_CONFIGURATION_OPERATION[] = "GetCullingConfigurationOperation";
inline constexpr char GET_PROJECTS_OPERATION[]     = "GetCullingProjectsOperation";
inline constexpr char GET_PROJECT_PHOTOS_OPERATION[] = "GetCullingProjectPhotosOperation";
inline constexpr char GET_CLUSTERS_OPERATION[]     = "GetCullingClustersOperation";
inline constexpr char DELETE_PROJECT_OPERATION[]   = "DeleteCullingProjectOperation";
inline constexpr char REMOVE_CLUSTERS_OPERATION[]  = "removeClustersFromProjectOperation";

// Failure descriptions.
inline constexpr char DURING_GROUPING[]            = "exception during grouping of photos: ";
inline constexpr char DURING_START[]               = "exception during start culling: ";
inline constexpr char DURING_SMART_SELECTION[]     = "exception during smart selection: ";
inline constexpr char DURING_SORTING[]             = "exception during sorting of photos: ";
inline constexpr char DURING_VERIFICATION[]        = "exception during verification of culling project: ";
inline constexpr char DURING_RETRIEVAL[]           = "exception during database retrieval: ";
inline constexpr char DURING_GET_PROJECTS[]        = "exception during GetCullingProjectsOperation: ";
inline constexpr char DURING_DELETE_PROJECT[]      = "exception during DeleteCullingProjectOperation: ";
inline constexpr char UNKNOWN_PROJECT[]            = "Unknown culling project in GetCullingConfigurationOperation: ";
inline constexpr char UNEQUAL_TIMESTAMPS[]         = "handleRequest: photos.size() != timestamps.size()";
inline constexpr char TIMESTAMP_COUNT[]            = "Number of timestamps does not match number of PhotoIDs (";
inline constexpr char CUSTOM_ID_COUNT[]            = "Number of customIds does not match number of PhotoIDs (";
inline constexpr char FILE_URI_COUNT[]             = "Number of customIds does not match number of fileUris (";
inline constexpr char OVERALL_LIST[]               = "overallList";
inline constexpr char EMPTY_LIST[]                 = "Received an empty list!";
inline constexpr char NO_PHOTO_ID[]                = "Could not find corresponding photo id for image '";
inline constexpr char NO_PHOTO_ID_END[]            = "'";
inline constexpr char NAME_TAKEN[]                 = "handleRequest: the subcollection has a cluster of that name already: ";

// Progress lines (behind the class name).
inline constexpr char PROJECT[]                    = ": project: ";
inline constexpr char SECOND_PROJECT[]             = ", project: ";
inline constexpr char PHOTOS[]                     = ", photos: ";
inline constexpr char PRE_REJECTED[]               = ", pre-rejected: ";
inline constexpr char PRE_SELECTED[]               = ", pre-selected: ";
inline constexpr char GROUP_BY[]                   = ", group by: ";
inline constexpr char CLUSTERS_COUNT[]             = ", clusters: ";
inline constexpr char RELEVANT_GROUPINGS[]         = ", relevant groupings: ";
inline constexpr char WAIT_FOR_CHECK[]             = ": Wait for culling consistency check";
inline constexpr char DONE_WAITING[]               = ": Done waiting for culling consistency check";
inline constexpr char CLUSTERS[]                   = ": clusters: ";
inline constexpr char REJECTED_COUNT[]             = ", rejected: ";
inline constexpr char SELECTED_COUNT[]             = ": selected: ";
inline constexpr char DELETE[]                     = ": Delete ";
inline constexpr char CLUSTER_FROM_PROJECT[]       = " cluster from project ";
inline constexpr char SUBCOLLECTION[]              = ", subcollection ";
inline constexpr char NOTHING_TO_DO[]              = ": Nothing to do (";
inline constexpr char NOTHING_TO_DO_END[]          = " culling projects)";
inline constexpr char OLD_PROJECTS[]               = " old culling projects";
inline constexpr char OF[]                         = " / ";
inline constexpr char DONE[]                       = ": done";
// clang-format on

}  // namespace qor::lrplugin::request_handling::request_handler::culling_texts
