#include "qor/lrplugin/request_handling/request_handler/ServerHandlerTables.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// A row: type, class, factory. The factory's shape names the constructor's
// extra arguments (request_handling::factory); `nullptr` while the class is
// not built.
HandlerTables const& serverHandlerTables() {
  // clang-format off
  static HandlerTables const tables{
    // Control set
    {
      {  6, "RequestHandlerShutdown",                       nullptr},  // common
      {  7, "RequestHandlerGetStatus",                      nullptr},  // common
      { 10, "RequestHandlerCancelInitialization",           nullptr},  // withCancelCallback
      { 25, "RequestHandlerReinitializeApi",                nullptr},  // withDatabase
      { 50, "RequestHandlerIsTranslated",                   nullptr},  // common
      { 52, "RequestHandlerGetUpdateSteps",                 nullptr},  // common
      { 53, "RequestHandlerAddUpdateStep",                  nullptr},  // common
      { 64, "RequestHandlerBringToFront",                   nullptr},  // common
    },
    // General set
    {
      {  1, "RequestHandlerInitializePhotos",               nullptr},  // withPhotoAnalysisStatusAndDatabase
      { 28, "RequestHandlerUpdatePhotos",                   nullptr},  // withPhotoAnalysisStatusAndDatabase
      {  8, "RequestHandlerDeregisterPhoto",                nullptr},  // withDatabase
      {  3, "RequestHandlerConsistencyCheck",               nullptr},  // withDatabase
      {  4, "RequestHandlerGetErrorPhotos",                 nullptr},  // common
      {  5, "RequestHandlerGetAllInitializedPhotos",        nullptr},  // common
      {  9, "RequestHandlerOptimizeDatabase",               nullptr},  // common
      { 34, "RequestHandlerBackupDatabase",                 nullptr},  // withDatabase
      { 11, "RequestHandlerGetAllTags",                     nullptr},  // common
      { 12, "RequestHandlerGetPhotosByKeyword",             nullptr},  // common
      { 13, "RequestHandlerPreventIdleBegin",               nullptr},  // common
      { 14, "RequestHandlerPreventIdleEnd",                 nullptr},  // common
      { 16, "RequestHandlerCompletePhotos",                 nullptr},  // withPhotoAnalysisStatus
      { 17, "RequestHandlerGetPhotoTags",                   nullptr},  // common
      {  2, "RequestHandlerGetSimilarPhotos",               nullptr},  // common
      { 15, "RequestHandlerGetPhotosByFacePhotoData",       nullptr},  // common
      { 23, "RequestHandlerGetSimilarFaces",                nullptr},  // common
      { 24, "RequestHandlerGetPhotoFaceRegions",            nullptr},  // common
      { 26, "RequestHandlerDrawPhotoFaceRegions",           nullptr},  // common
      { 29, "RequestHandlerGetPhotoAnalysisResults",        nullptr},  // withPhotoAnalysisStatus
      { 31, "RequestHandlerGetDistanceLimits",              nullptr},  // common
      { 30, "RequestHandlerGetProcessingCount",             nullptr},  // withPhotoAnalysisStatus
      { 33, "RequestHandlerRemoveFeaturePlugins",           nullptr},  // common
      { 35, "RequestHandlerGetAsyncTaskStatus",             nullptr},  // common
      { 36, "RequestHandlerCancelAsyncTask",                nullptr},  // common
      { 37, "RequestHandlerFindDuplicates",                 nullptr},  // common
      { 38, "RequestHandlerRefineDuplicates",               nullptr},  // common
      { 39, "RequestHandlerFilterDuplicates",               nullptr},  // common
      { 40, "RequestHandlerClusterTimestamps",              nullptr},  // common
      { 41, "RequestHandlerGetAsyncTaskResultDuplicates",   nullptr},  // common
      { 51, "RequestHandlerGetPhotosByTextPrompt",          nullptr},  // common
      { 54, "RequestHandlerStartCulling",                   nullptr},  // withDatabase
      { 57, "RequestHandlerVerifyCullingProject",           nullptr},  // withDatabase
      { 58, "RequestHandlerAdjustCulling",                  nullptr},  // withDatabase
      { 59, "RequestHandlerGetCullingProjectConfiguration", nullptr},  // withDatabase
      { 60, "RequestHandlerGetCullingProjects",             nullptr},  // withDatabase
      { 62, "RequestHandlerSortCullingClusterPhotos",       nullptr},  // withDatabase
      { 63, "RequestHandlerCullingSmartSelection",          nullptr},  // withDatabase
      { 55, "RequestHandlerExtendedAnalysis",               nullptr},  // withPhotoAnalysisStatus
      { 56, "RequestHandlerGetNeedExtendedAnalysis",        nullptr},  // common
      { 61, "RequestHandlerCullingConsistencyCheck",        nullptr},  // withDatabase
      { 65, "RequestHandlerGetPhotosFaceRegions",           nullptr},  // common
      { 66, "RequestHandlerResetInFocusScores",             nullptr},  // common
      { 67, "RequestHandlerRenameCullingCluster",           nullptr},  // withDatabase
      { 68, "RequestHandlerCleanUpCullingSubcollection",    nullptr},  // withDatabase
    }};
  // clang-format on
  return tables;
}

}  // namespace qor::lrplugin::request_handling::request_handler
