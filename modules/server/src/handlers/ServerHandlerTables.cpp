/*
 * Builds, once, the tables the server's request handling is given. It holds two row sets, control
 * and general, plus a set of types answered at once on the HTTP thread. Each row holds a one-byte
 * request type, the handler's class name and a factory that constructs the handler. Every row is
 * written from the handler class and a factory template name alone. The type comes from the
 * request class the handler declares, and the name is the class token itself. Which factory
 * template a row uses decides whether the constructor also gets a cancel callback, the database,
 * the photo analysis status, or both of the last two.
 */
#include "qor/lrplugin/request_handling/request_handler/ServerHandlerTables.hpp"

#include "qor/lrplugin/request_handling/request_handler/RequestHandlerAddUpdateStep.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerAdjustCulling.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerBackupDatabase.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerBringToFront.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCancelAsyncTask.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCancelInitialization.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCleanUpCullingSubcollection.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerClusterTimestamps.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCompletePhotos.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerConsistencyCheck.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCullingConsistencyCheck.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCullingSmartSelection.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerDeregisterPhoto.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerDrawPhotoFaceRegions.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerExtendedAnalysis.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerFilterDuplicates.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerFindDuplicates.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetAllInitializedPhotos.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetAllTags.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetAsyncTaskResultDuplicates.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetAsyncTaskStatus.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetCullingProjectConfiguration.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetCullingProjects.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetDistanceLimits.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetErrorPhotos.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetNeedExtendedAnalysis.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotoAnalysisResults.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotoFaceRegions.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotoTags.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosByFacePhotoData.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosByKeyword.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosByTextPrompt.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosFaceRegions.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetProcessingCount.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetSimilarFaces.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetSimilarPhotos.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetStatus.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetUpdateSteps.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerInitializePhotos.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerIsTranslated.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerOptimizeDatabase.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerPreventIdleBegin.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerPreventIdleEnd.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerRefineDuplicates.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerReinitializeApi.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerRemoveFeaturePlugins.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerRenameCullingCluster.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerResetInFocusScores.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerShutdown.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerSortCullingClusterPhotos.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerStartCulling.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerUpdatePhotos.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerVerifyCullingProject.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace {

// The type of the request class a handler answers.
template <class Handler>
constexpr std::uint8_t _typeOf() {
  // Handler::Request must name the request class, and RequestTraits for it must provide TYPE.
  // Otherwise this line fails to compile, so a handler cannot be listed with a missing or mistyped
  // request binding. The cast keeps one byte, the width every row and the HTTP-thread set store,
  // so both places compare the same value for one handler.
  return static_cast<std::uint8_t>(RequestTraits<typename Handler::Request>::TYPE);
}

// A row from its handler class alone: the type is the one of the request class
// the handler answers, the name is the class's own, so neither can be written
// wrong. The factory's shape names the constructor's extra arguments
// (request_handling::factory).
template <class Handler>
HandlerRow _row(char const* className, HandlerFactory factory) {
  // The aggregate is filled in the order type, class name, factory. The factory is taken by value
  // and moved in, so each row owns its own copy. className points at a string literal from the
  // macro, so the pointer stays valid for the program's lifetime. That matters because the tables
  // are a static that outlives every call.
  return {_typeOf<Handler>(), className, std::move(factory)};
}

// #Handler stringifies the class token, so the stored name always equals the class name and cannot
// drift. The make argument picks the factory template by name. For example,
// QOR_HANDLER_ROW_(RequestHandlerGetStatus, common) expands to
// _row<RequestHandlerGetStatus>("RequestHandlerGetStatus",
// factory::common<RequestHandlerGetStatus>). A misspelled make is a compile error. The macro is
// undefined after the tables so it cannot reach later code in this unit.
#define QOR_HANDLER_ROW_(Handler, make) _row<Handler>(#Handler, factory::make<Handler>)

}  // namespace

// A function-local static, so the tables are built on the first call, with initialisation made
// thread-safe by the language. Every call returns a reference to that one object, which is never
// rebuilt. A new handler needs a row in one of the first two sets here and its header included
// above. It joins the third set only if it is answered on the HTTP thread, which the comment at
// that set limits to requests that just read or set the status records. Nothing here detects a
// type listed twice or a third-set type missing from the rows.
HandlerTables const& serverHandlerTables() {
  // clang-format off
  static HandlerTables const tables{
    // Control set
    {
      QOR_HANDLER_ROW_(RequestHandlerShutdown,                         common),
      QOR_HANDLER_ROW_(RequestHandlerGetStatus,                        common),
      QOR_HANDLER_ROW_(RequestHandlerCancelInitialization,             withCancelCallback),
      QOR_HANDLER_ROW_(RequestHandlerCancelAsyncTask,                  common),
      QOR_HANDLER_ROW_(RequestHandlerReinitializeApi,                  withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerIsTranslated,                     common),
      QOR_HANDLER_ROW_(RequestHandlerGetUpdateSteps,                   common),
      QOR_HANDLER_ROW_(RequestHandlerAddUpdateStep,                    common),
      QOR_HANDLER_ROW_(RequestHandlerBringToFront,                     common),
    },
    // General set
    {
      QOR_HANDLER_ROW_(RequestHandlerInitializePhotos,                 withPhotoAnalysisStatusAndDatabase),
      QOR_HANDLER_ROW_(RequestHandlerUpdatePhotos,                     withPhotoAnalysisStatusAndDatabase),
      QOR_HANDLER_ROW_(RequestHandlerDeregisterPhoto,                  withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerConsistencyCheck,                 withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerGetErrorPhotos,                   common),
      QOR_HANDLER_ROW_(RequestHandlerGetAllInitializedPhotos,          common),
      QOR_HANDLER_ROW_(RequestHandlerOptimizeDatabase,                 common),
      QOR_HANDLER_ROW_(RequestHandlerBackupDatabase,                   withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerGetAllTags,                       common),
      QOR_HANDLER_ROW_(RequestHandlerGetPhotosByKeyword,               common),
      QOR_HANDLER_ROW_(RequestHandlerPreventIdleBegin,                 common),
      QOR_HANDLER_ROW_(RequestHandlerPreventIdleEnd,                   common),
      QOR_HANDLER_ROW_(RequestHandlerCompletePhotos,                   withPhotoAnalysisStatus),
      QOR_HANDLER_ROW_(RequestHandlerGetPhotoTags,                     common),
      QOR_HANDLER_ROW_(RequestHandlerGetSimilarPhotos,                 common),
      QOR_HANDLER_ROW_(RequestHandlerGetPhotosByFacePhotoData,         common),
      QOR_HANDLER_ROW_(RequestHandlerGetSimilarFaces,                  common),
      QOR_HANDLER_ROW_(RequestHandlerGetPhotoFaceRegions,              common),
      QOR_HANDLER_ROW_(RequestHandlerDrawPhotoFaceRegions,             common),
      QOR_HANDLER_ROW_(RequestHandlerGetPhotoAnalysisResults,          withPhotoAnalysisStatus),
      QOR_HANDLER_ROW_(RequestHandlerGetDistanceLimits,                common),
      QOR_HANDLER_ROW_(RequestHandlerGetProcessingCount,               withPhotoAnalysisStatus),
      QOR_HANDLER_ROW_(RequestHandlerRemoveFeaturePlugins,             common),
      QOR_HANDLER_ROW_(RequestHandlerGetAsyncTaskStatus,               common),
      QOR_HANDLER_ROW_(RequestHandlerFindDuplicates,                   common),
      QOR_HANDLER_ROW_(RequestHandlerRefineDuplicates,                 common),
      QOR_HANDLER_ROW_(RequestHandlerFilterDuplicates,                 common),
      QOR_HANDLER_ROW_(RequestHandlerClusterTimestamps,                common),
      QOR_HANDLER_ROW_(RequestHandlerGetAsyncTaskResultDuplicates,     common),
      QOR_HANDLER_ROW_(RequestHandlerGetPhotosByTextPrompt,            common),
      QOR_HANDLER_ROW_(RequestHandlerStartCulling,                     withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerVerifyCullingProject,             withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerAdjustCulling,                    withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerGetCullingProjectConfiguration,   withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerGetCullingProjects,               withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerSortCullingClusterPhotos,         withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerCullingSmartSelection,            withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerExtendedAnalysis,                 withPhotoAnalysisStatus),
      QOR_HANDLER_ROW_(RequestHandlerGetNeedExtendedAnalysis,          common),
      QOR_HANDLER_ROW_(RequestHandlerCullingConsistencyCheck,          withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerGetPhotosFaceRegions,             common),
      QOR_HANDLER_ROW_(RequestHandlerResetInFocusScores,               common),
      QOR_HANDLER_ROW_(RequestHandlerRenameCullingCluster,             withDatabase),
      QOR_HANDLER_ROW_(RequestHandlerCleanUpCullingSubcollection,      withDatabase),
    },
    // Answered at once by the HTTP thread: of the control set, the requests
    // that only read or set the status records. Not the others: cancelling
    // photo batches takes the queue, a task's cancellation and the update
    // steps go to the engine, re-initialising loads it, and bringing the
    // host to the front reads every process's files in /proc.
    {
      _typeOf<RequestHandlerShutdown>(),
      _typeOf<RequestHandlerGetStatus>(),
      _typeOf<RequestHandlerIsTranslated>(),
    }};
  // clang-format on
  return tables;
}

#undef QOR_HANDLER_ROW_

}  // namespace qor::lrplugin::request_handling::request_handler
