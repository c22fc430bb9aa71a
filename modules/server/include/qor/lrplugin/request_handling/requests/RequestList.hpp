/*
 * Keeps the request protocol's per-type constants in one X-macro table and expands it twice here:
 * once into a forward declaration of each request class, then into one RequestTraits
 * specialization per row. TypedRequest<Self> then reads its three virtual answers from
 * RequestTraits<Self>, so a request class carries no constants of its own. BadRequest sits outside
 * the table and has its traits written out by hand. The order matters: the declarations must come
 * before the specializations that name the classes, and both must come before any class that
 * derives from TypedRequest. Every row must keep five arguments, even where an expansion ignores
 * some columns.
 */
#pragma once

// The request family: every request type of the protocol with its class, its
// type name and its priority, in one table. Each request class derives from
// TypedRequest<itself>, which answers the three constants from this table; a
// class missing from it does not compile. The parser dispatches the type byte
// over the same table: the last column names its parse function, or `none`
// for a type without payload, which is constructed directly; a named function
// that does not exist does not compile either. AllRequests.hpp includes every
// class.
//
// Type names are exact texts, odd ones included (types 36 and 41, and 64 and
// 66, share a name; type 5 has "iinitialized"). Nothing dispatches on them.
// Priorities run from 0 to 3; the workers serve the highest first.

#include "qor/lrplugin/request_handling/BaseRequest.hpp"

// clang-format off
#define QOR_LRPLUGIN_REQUEST_TYPES(X)                                                                                                     \
  /* type  class                                   type name                              priority  parse function */                  \
  X(  1, InitializePhotosRequest,                "initialize photos",                        0, parseInitializePhotoRequest)               \
  X(  2, GetSimilarPhotosRequest,                "get similar photos",                       2, parseGetSimilarPhotosRequest)              \
  X(  3, ConsistencyCheckRequest,                "consistency check",                        1, parseConsistencyCheckRequest)              \
  X(  4, GetErrorPhotosRequest,                  "get error photos",                         2, none)                                      \
  X(  5, GetAllInitializedPhotosRequest,         "get all iinitialized photos",              2, none)                                      \
  X(  6, ShutdownRequest,                        "shutdown",                                 3, none)                                      \
  X(  7, GetStatusRequest,                       "get status",                               3, none)                                      \
  X(  8, DeregisterPhotoRequest,                 "deregister photo",                         0, parseDeregisterPhotoRequest)               \
  X(  9, OptimizeDatabaseRequest,                "optimize database",                        0, none)                                      \
  X( 10, CancelInitializationRequest,            "cancel initialization",                    3, none)                                      \
  X( 11, GetAllTagsRequest,                      "get all tags",                             2, none)                                      \
  X( 12, GetPhotosByKeywordRequest,              "get photos by keyword",                    2, parseGetPhotosByKeywordRequest)            \
  X( 13, PreventIdleBeginRequest,                "prevent idle begin",                       2, none)                                      \
  X( 14, PreventIdleEndRequest,                  "prevent idle end",                         2, none)                                      \
  X( 15, GetPhotosByFaceFeaturesRequest,         "get photos by face photo data",            2, parseGetPhotosByFaceFeaturesRequest)       \
  X( 16, CompletePhotosRequest,                  "complete photos",                          0, parseCompletePhotoRequest)                 \
  X( 17, GetPhotoTagsRequest,                    "get photo tags",                           2, parseGetPhotoTagsRequest)                  \
  X( 23, GetSimilarFacesRequest,                 "get similar faces",                        2, parseGetSimilarFacesRequest)               \
  X( 24, GetPhotoFaceRegionsRequest,             "get photo face regions",                   2, parseGetPhotoFaceRegionsRequest)           \
  X( 25, ReinitializeApiRequest,                 "re-initialize api",                        3, none)                                      \
  X( 26, DrawPhotoFaceRegionsRequest,            "draw photo face regions",                  2, parseDrawPhotoFaceRegionsRequest)          \
  X( 28, UpdatePhotosRequest,                    "update photos",                            0, parseUpdatePhotoRequest)                   \
  X( 29, GetPhotoAnalysisResultsRequest,         "get initialization results",               2, none)                                      \
  X( 30, GetProcessingCountRequest,              "get processing count",                     2, none)                                      \
  X( 31, GetDistanceLimitsRequest,               "get distance limits",                      2, none)                                      \
  X( 33, RemoveFeaturePluginsRequest,            "remove feature plugins",                   2, parseRemoveFeaturePluginsRequest)          \
  X( 34, BackupDatabaseRequest,                  "backup database",                          2, parseBackupDatabaseRequest)                \
  X( 35, GetAsyncTaskStatusRequest,              "get async task status",                    2, parseGetAsyncTaskStatusRequest)            \
  X( 36, CancelAsyncTaskRequest,                 "cancel async task",                        2, parseCancelAsyncTaskRequest)               \
  X( 37, FindDuplicatesRequest,                  "find duplicates",                          2, parseFindDuplicatesRequest)                \
  X( 38, RefineDuplicatesRequest,                "refine duplicates",                        2, parseRefineDuplicatesRequest)              \
  X( 39, FilterDuplicatesRequest,                "filter duplicates",                        2, parseFilterDuplicatesRequest)              \
  X( 40, ClusterTimestampsRequest,               "cluster timestamps",                       2, parseClusterTimestampsRequest)             \
  X( 41, GetAsyncTaskResultDuplicatesRequest,    "cancel async task",                        2, parseGetAsyncTaskResultDuplicatesRequest)  \
  X( 50, IsTranslatedRequest,                    "is translated",                            2, none)                                      \
  X( 51, GetPhotosByTextPromptRequest,           "get photos by text prompt",                2, parseGetPhotosByTextPromptRequest)         \
  X( 52, GetUpdateStepsRequest,                  "get update steps",                         2, none)                                      \
  X( 53, AddUpdateStepRequest,                   "add update step",                          2, parseAddUpdateStepRequest)                 \
  X( 54, StartCullingRequest,                    "start culling",                            2, parseStartCullingRequest)                  \
  X( 55, ExtendedAnalysisRequest,                "extended analysis",                        0, parseExtendedAnalysisRequest)              \
  X( 56, GetNeedExtendedAnalysisRequest,         "get need extended analysis",               2, parseGetNeedExtendedAnalysisRequest)       \
  X( 57, VerifyCullingProjectRequest,            "verify culling project",                   2, parseVerifyCullingProjectRequest)          \
  X( 58, AdjustCullingRequest,                   "adjust culling",                           2, parseAdjustCullingRequest)                 \
  X( 59, GetCullingProjectConfigurationRequest,  "get culling project configuration",        2, parseGetCullingProjectConfigurationRequest) \
  X( 60, GetCullingProjectsRequest,              "get culling projects",                     2, none)                                      \
  X( 61, CullingConsistencyCheckRequest,         "culling consistency check",                2, parseCullingConsistencyCheckRequest)       \
  X( 62, SortCullingClusterPhotosRequest,        "sort photos",                              2, parseSortCullingClusterPhotosRequest)      \
  X( 63, CullingSmartSelectionRequest,           "culling smart selection",                  2, parseCullingSmartSelectionRequest)         \
  X( 64, BringToFrontRequest,                    "bring to front",                           2, none)                                      \
  X( 65, GetPhotosFaceRegionsRequest,            "get photos face regions",                  2, parseGetPhotosFaceRegionsRequest)          \
  X( 66, ResetInFocusScoresRequest,              "bring to front",                           2, none)                                      \
  X( 67, RenameCullingClusterRequest,            "rename culling cluster",                   2, parseRenameCullingClusterRequest)          \
  X( 68, CleanUpCullingSubcollectionRequest,     "clean up culling subcollection",           2, parseCleanUpCullingSubcollectionRequest)
// clang-format on

namespace qor::lrplugin::request_handling {

// X is given all five column parameters and uses only the class name. Each row therefore becomes a
// plain declaration such as "class GetStatusRequest;". The helper macro is undefined right after
// use so that its name does not leak to files that include this header.
#define QOR_LRPLUGIN_DECLARE_REQUEST_(type, Class, name, priority, parse) class Class;
// Because the classes are only declared here, this header needs none of the request headers. Those
// headers include it instead, which avoids an include cycle.
QOR_LRPLUGIN_REQUEST_TYPES(QOR_LRPLUGIN_DECLARE_REQUEST_)
#undef QOR_LRPLUGIN_DECLARE_REQUEST_
class BadRequest;

// The constants of a request class. Left undefined for classes that the
// table does not list.
template <class Request>
struct RequestTraits;

// Each row becomes one explicit specialization. For example, row 2 gives
// RequestTraits<GetSimilarPhotosRequest> with TYPE 2, NAME "get similar photos" and PRIORITY 2. A
// class listed in two rows would specialize the template twice and fail to compile. Two rows with
// the same type number or name, however, are not caught here.
#define QOR_LRPLUGIN_REQUEST_TRAITS_(type, Class, name, priority, parse) \
  template <>                                                            \
  struct RequestTraits<Class> {                                          \
    static constexpr int TYPE = type;                                    \
    static constexpr char const* NAME = name;                            \
    static constexpr int PRIORITY = priority;                            \
  };
// This expansion must follow the forward declarations above, since each specialization names its
// class.
QOR_LRPLUGIN_REQUEST_TYPES(QOR_LRPLUGIN_REQUEST_TRAITS_)
#undef QOR_LRPLUGIN_REQUEST_TRAITS_

// Made by the parser only, for a frame it refuses; never read from the wire.
template <>
struct RequestTraits<BadRequest> {
  // 100 is above every type number in the table, whose highest row is 68, so no listed request
  // answers with the same type.
  static constexpr int TYPE = 100;
  // This name is not among the table's names, so a refused frame can be told apart from the listed
  // types in logs or replies that use getRequestTypeName.
  static constexpr char const* NAME = "bad request";
  // Priority 2 is the level most query rows use. It sits below the 3 of rows such as shutdown and
  // get status, and above the 0 of the batch-analysis rows.
  static constexpr int PRIORITY = 2;
};

// The base of every request class: the three constants of its row.
template <class Self>
class TypedRequest : public BaseRequest {
  // For a class with no row, RequestTraits<Self> has only the primary declaration, so the
  // requires-expression is false. The assertion then fails with this message rather than an
  // incomplete-type error. It is checked when a class derives from TypedRequest<Self>, while Self
  // is still incomplete; only the traits' members are needed then, not Self's.
  static_assert(
      requires { RequestTraits<Self>::TYPE; },
      "this request class is missing from RequestList.hpp; add its row");

 public:
  // These functions are marked final, so they must override virtual functions declared in
  // BaseRequest, and no request class can override them again. Each returns its class's
  // compile-time row value through the virtual call. For example, InitializePhotosRequest answers
  // 1.
  int getRequestType() const final { return RequestTraits<Self>::TYPE; }
  // Each call builds a new std::string from the static literal in the traits, so callers own the
  // result.
  std::string getRequestTypeName() const final { return RequestTraits<Self>::NAME; }
  // The value returned comes from the priority column. For example, ShutdownRequest answers 3 and
  // InitializePhotosRequest answers 0, so a waiting shutdown is served before a waiting
  // initialization.
  int getRequestPriority() const final { return RequestTraits<Self>::PRIORITY; }
};

}  // namespace qor::lrplugin::request_handling
