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

// A row: type, class, factory. The factory's shape names the constructor's
// extra arguments (request_handling::factory).
HandlerTables const& serverHandlerTables() {
  // clang-format off
  static HandlerTables const tables{
    // Control set
    {
      {  6, "RequestHandlerShutdown",                       factory::common<RequestHandlerShutdown>},
      {  7, "RequestHandlerGetStatus",                      factory::common<RequestHandlerGetStatus>},
      { 10, "RequestHandlerCancelInitialization",           factory::withCancelCallback<RequestHandlerCancelInitialization>},
      { 36, "RequestHandlerCancelAsyncTask",                factory::common<RequestHandlerCancelAsyncTask>},
      { 25, "RequestHandlerReinitializeApi",                factory::withDatabase<RequestHandlerReinitializeApi>},
      { 50, "RequestHandlerIsTranslated",                   factory::common<RequestHandlerIsTranslated>},
      { 52, "RequestHandlerGetUpdateSteps",                 factory::common<RequestHandlerGetUpdateSteps>},
      { 53, "RequestHandlerAddUpdateStep",                  factory::common<RequestHandlerAddUpdateStep>},
      { 64, "RequestHandlerBringToFront",                   factory::common<RequestHandlerBringToFront>},
    },
    // General set
    {
      {  1, "RequestHandlerInitializePhotos",               factory::withPhotoAnalysisStatusAndDatabase<RequestHandlerInitializePhotos>},
      { 28, "RequestHandlerUpdatePhotos",                   factory::withPhotoAnalysisStatusAndDatabase<RequestHandlerUpdatePhotos>},
      {  8, "RequestHandlerDeregisterPhoto",                factory::withDatabase<RequestHandlerDeregisterPhoto>},
      {  3, "RequestHandlerConsistencyCheck",               factory::withDatabase<RequestHandlerConsistencyCheck>},
      {  4, "RequestHandlerGetErrorPhotos",                 factory::common<RequestHandlerGetErrorPhotos>},
      {  5, "RequestHandlerGetAllInitializedPhotos",        factory::common<RequestHandlerGetAllInitializedPhotos>},
      {  9, "RequestHandlerOptimizeDatabase",               factory::common<RequestHandlerOptimizeDatabase>},
      { 34, "RequestHandlerBackupDatabase",                 factory::withDatabase<RequestHandlerBackupDatabase>},
      { 11, "RequestHandlerGetAllTags",                     factory::common<RequestHandlerGetAllTags>},
      { 12, "RequestHandlerGetPhotosByKeyword",             factory::common<RequestHandlerGetPhotosByKeyword>},
      { 13, "RequestHandlerPreventIdleBegin",               factory::common<RequestHandlerPreventIdleBegin>},
      { 14, "RequestHandlerPreventIdleEnd",                 factory::common<RequestHandlerPreventIdleEnd>},
      { 16, "RequestHandlerCompletePhotos",                 factory::withPhotoAnalysisStatus<RequestHandlerCompletePhotos>},
      { 17, "RequestHandlerGetPhotoTags",                   factory::common<RequestHandlerGetPhotoTags>},
      {  2, "RequestHandlerGetSimilarPhotos",               factory::common<RequestHandlerGetSimilarPhotos>},
      { 15, "RequestHandlerGetPhotosByFacePhotoData",       factory::common<RequestHandlerGetPhotosByFacePhotoData>},
      { 23, "RequestHandlerGetSimilarFaces",                factory::common<RequestHandlerGetSimilarFaces>},
      { 24, "RequestHandlerGetPhotoFaceRegions",            factory::common<RequestHandlerGetPhotoFaceRegions>},
      { 26, "RequestHandlerDrawPhotoFaceRegions",           factory::common<RequestHandlerDrawPhotoFaceRegions>},
      { 29, "RequestHandlerGetPhotoAnalysisResults",        factory::withPhotoAnalysisStatus<RequestHandlerGetPhotoAnalysisResults>},
      { 31, "RequestHandlerGetDistanceLimits",              factory::common<RequestHandlerGetDistanceLimits>},
      { 30, "RequestHandlerGetProcessingCount",             factory::withPhotoAnalysisStatus<RequestHandlerGetProcessingCount>},
      { 33, "RequestHandlerRemoveFeaturePlugins",           factory::common<RequestHandlerRemoveFeaturePlugins>},
      { 35, "RequestHandlerGetAsyncTaskStatus",             factory::common<RequestHandlerGetAsyncTaskStatus>},
      { 37, "RequestHandlerFindDuplicates",                 factory::common<RequestHandlerFindDuplicates>},
      { 38, "RequestHandlerRefineDuplicates",               factory::common<RequestHandlerRefineDuplicates>},
      { 39, "RequestHandlerFilterDuplicates",               factory::common<RequestHandlerFilterDuplicates>},
      { 40, "RequestHandlerClusterTimestamps",              factory::common<RequestHandlerClusterTimestamps>},
      { 41, "RequestHandlerGetAsyncTaskResultDuplicates",   factory::common<RequestHandlerGetAsyncTaskResultDuplicates>},
      { 51, "RequestHandlerGetPhotosByTextPrompt",          factory::common<RequestHandlerGetPhotosByTextPrompt>},
      { 54, "RequestHandlerStartCulling",                   factory::withDatabase<RequestHandlerStartCulling>},
      { 57, "RequestHandlerVerifyCullingProject",           factory::withDatabase<RequestHandlerVerifyCullingProject>},
      { 58, "RequestHandlerAdjustCulling",                  factory::withDatabase<RequestHandlerAdjustCulling>},
      { 59, "RequestHandlerGetCullingProjectConfiguration", factory::withDatabase<RequestHandlerGetCullingProjectConfiguration>},
      { 60, "RequestHandlerGetCullingProjects",             factory::withDatabase<RequestHandlerGetCullingProjects>},
      { 62, "RequestHandlerSortCullingClusterPhotos",       factory::withDatabase<RequestHandlerSortCullingClusterPhotos>},
      { 63, "RequestHandlerCullingSmartSelection",          factory::withDatabase<RequestHandlerCullingSmartSelection>},
      { 55, "RequestHandlerExtendedAnalysis",               factory::withPhotoAnalysisStatus<RequestHandlerExtendedAnalysis>},
      { 56, "RequestHandlerGetNeedExtendedAnalysis",        factory::common<RequestHandlerGetNeedExtendedAnalysis>},
      { 61, "RequestHandlerCullingConsistencyCheck",        factory::withDatabase<RequestHandlerCullingConsistencyCheck>},
      { 65, "RequestHandlerGetPhotosFaceRegions",           factory::common<RequestHandlerGetPhotosFaceRegions>},
      { 66, "RequestHandlerResetInFocusScores",             factory::common<RequestHandlerResetInFocusScores>},
      { 67, "RequestHandlerRenameCullingCluster",           factory::withDatabase<RequestHandlerRenameCullingCluster>},
      { 68, "RequestHandlerCleanUpCullingSubcollection",    factory::withDatabase<RequestHandlerCleanUpCullingSubcollection>},
    }};
  // clang-format on
  return tables;
}

}  // namespace qor::lrplugin::request_handling::request_handler
