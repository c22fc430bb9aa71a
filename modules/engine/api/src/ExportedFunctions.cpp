// The exported data functions: one row each, proof-read against the table of
// functions. A row names the result, the function, its argument (the _NO_ARG
// rows take none), how it reports failures (frame::Policy: kLogged,
// kFixed101, kSilent, loggedAs(name)) and the engine request it sends, built
// by `parser` from `data`. Every row runs in the frame of ApiFrame.hpp and
// EngineFunctions::run.

#include <memory>

#include "ApiFrame.hpp"
#include "EngineApi.hpp"
#include "qor/tessiv/api/TessivApi.hpp"
#include "qor/tessiv/engine/messages/requests/AddAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/AddRegionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/AddUpdateStepRequest.hpp"
#include "qor/tessiv/engine/messages/requests/BackupDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CalculateRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CheckDatabaseIntegrityRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CompleteImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConfirmAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConvertDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/DeregisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FilterDuplicateImagesByFileHashesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationListRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsByCustomIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsWithConfidencesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDescriptorsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetEntireImageRegionIdRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetErrorImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetFileUrisByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetIdsByFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesByTextDescriptionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesInDirectoryRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRegistrationStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesWithSpecialStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetNumberOfImagesRequiringBitcodeRepairRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetPluginVersionInformationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarFacesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetTessivInfoRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetThumbnailsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetUpdateStepsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageClusteringRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageSortingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/LoadResourcesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/OptimizeDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/PerformAutoCullingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationRelationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveFaceRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemovePluginsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RenameCustomAnnotationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RotateRegionsForImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUriRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateTaggerRequest.hpp"

namespace qor::tessiv::api {

namespace msg = engine::messages;
using Task = engine::AsyncTaskType;

// The frame of one row: `data` (when there is one) and `parser` name the
// argument and the request parser in the request expression.
#define QOR_API_FRAME_(Result, name, policy, ...)                                          \
  return frame::dataCall<EngineFunctions, Result>(                                         \
      apiLock(), #name, frame::policy, [&](EngineFunctions const& functions) {             \
        return functions.run<Result>(                                                      \
            [&]([[maybe_unused]] ApiRequestParser const& parser) { return __VA_ARGS__; }); \
      })
// Each row expands to an exported function `name(Argument const& data)` whose whole body is one
// dataCall, so nothing escapes the noexcept. The order inside: the global lock taken shared,
// EngineFunctions::instance() (101 when never created or reset), then run, which checks the reset
// flag again under mutex_, evaluates the row's expression to build the request, dispatches it and
// takes Result from the composed pool. A throw at any step, a parser refusing `data` included,
// comes back as a Result built from a StatusResult and shaped by the policy; #name is the log
// line's name unless loggedAs gives another.
#define QOR_API_CALL(Result, name, Argument, policy, ...)       \
  std::unique_ptr<Result> name(Argument const& data) noexcept { \
    QOR_API_FRAME_(Result, name, policy, __VA_ARGS__);          \
  }
// The form for rows without an argument: no `data` exists, so the expression may use only `parser`
// or build the request itself, as loadResources and optimizeDatabase do, which is why `parser` is
// marked maybe_unused in the frame. Policies work as in the other form: with kSilent, as for
// repairBitcodes, a failure still returns its code and description but writes no log line; with
// kFixed101, as for getAnnotations, every TessivException, the after-reset 101 and a parser's
// refusal included, returns 101 with the first fixed text while its own what() still goes to the
// log.
#define QOR_API_CALL_NO_ARG(Result, name, policy, ...) \
  std::unique_ptr<Result> name() noexcept { QOR_API_FRAME_(Result, name, policy, __VA_ARGS__); }

// clang-format off

// Resources, annotations, photos, regions, search and registration.
QOR_API_CALL_NO_ARG(StatusResult,             loadResources,               kLogged,   std::make_unique<msg::LoadResourcesRequest>())
QOR_API_CALL(StatusResult,                    addAnnotations,              AddAnnotationsData,             kLogged,   parser.parseAddAnnotationsData(data))
QOR_API_CALL(StatusResult,                    confirmAnnotations,          ConfirmAnnotationsData,         kLogged,   parser.parseConfirmAnnotationsData(data))
QOR_API_CALL(StatusResult,                    renameCustomAnnotation,      RenameCustomAnnotationData,     kLogged,   parser.parseRenameCustomAnnotationData(data))
QOR_API_CALL(StatusResult,                    deregisterImages,            DeregisterImagesData,           kLogged,   parser.parseDeregisterImagesData(data))
QOR_API_CALL(AnnotationsResult,               getAnnotations,              GetAnnotationsData,             kFixed101, parser.parseGetAnnotationsData(data))
QOR_API_CALL(AnnotationsByCustomIdsResult,    getAnnotationsByCustomIds,   GetAnnotationsByCustomIdsData,  kFixed101, parser.parseGetAnnotationsByCustomIdsData(data))
QOR_API_CALL(AnnotationListResult,            getAnnotationList,           GetAnnotationListData,          kFixed101, parser.parseGetAnnotationListData(data))
QOR_API_CALL(RegisteredImagesResult,          getImagesWithSpecialStatus,  GetImagesWithSpecialStatusData, kFixed101, parser.parseGetImagesWithSpecialStatusData(data))
QOR_API_CALL(ErrorImagesResult,               getErrorImages,              GetErrorImagesData,             kLogged,   parser.parseGetErrorImagesData(data))
QOR_API_CALL_NO_ARG(TessivInfoResult,         getTessivInfo,               kLogged,   parser.parseGetTessivInfoData())
QOR_API_CALL(ImagesResult,                    getImages,                   GetImagesData,                  kLogged,   parser.parseGetImagesData(data))
QOR_API_CALL(CountResult,                     getImagesCount,              GetImagesCountData,             kLogged,   parser.parseGetImagesCountData(data))
QOR_API_CALL(DescriptorsResult,               getDescriptors,              GetDescriptorsData,             kLogged,   parser.parseGetDescriptorsData(data))
QOR_API_CALL(ImageClusteringResult,           clusterImages,               ImageClusteringData,            kLogged,   parser.parseImageClusteringData(data))
QOR_API_CALL(RecommendedTagsResult,           getRecommendedTags,          GetRecommendedTagsData,         kLogged,   parser.parseGetRecommendedTagsData(data))
QOR_API_CALL(UnregisteredRegionsResult,       calculateRegions,            CalculateRegionsData,           kLogged,   parser.parseCalculateRegionsData(data))
QOR_API_CALL(RawRegionsResult,                getRegionsByIds,             GetRegionsByIdsData,            kLogged,   parser.parseGetRegionsByIdsData(data))
QOR_API_CALL(RegionsResult,                   getRegions,                  GetRegionsData,                 kLogged,   parser.parseGetRegionsData(data))
QOR_API_CALL(RegionsIdsResult,                getRegionsIds,               GetRegionsIdsData,              loggedAs("getRegions"), parser.parseGetRegionsIdsData(data))
QOR_API_CALL(ImagesResult,                    getSimilarImages,            GetSimilarImagesData,           kLogged,   parser.parseGetSimilarImagesData(data))
QOR_API_CALL(ImagesResult,                    getImagesByTextDescription,  GetImagesByTextDescriptionData, loggedAs("getImageByTextDescription"), parser.parseGetImagesByTextDescriptionData(data))
QOR_API_CALL(CountResult,                     getSimilarImagesCount,       GetSimilarImagesCountData,      kLogged,   parser.parseGetSimilarImagesCountData(data))
QOR_API_CALL(SimilarFacesImagesResult,        getSimilarFaces,             GetSimilarFacesData,            kLogged,   parser.parseGetSimilarFacesData(data))
QOR_API_CALL(DistanceLimitResult,             getDistanceLimit,            GetDistanceLimitData,           kLogged,   parser.parseGetDistanceLimitData(data))
QOR_API_CALL(DistanceLimitResult,             convertDistanceLimit,        ConvertDistanceLimitData,       kLogged,   parser.parseConvertDistanceLimitData(data))
QOR_API_CALL_NO_ARG(PluginVersionsResult,     getPluginVersionInformation, kLogged,   parser.parseGetPluginVersionInformationData())
QOR_API_CALL(ImagesStatusResult,              registerImages,              RegisterImagesData,             kLogged,   parser.parseRegisterImagesData(data))
QOR_API_CALL(UpdateImagesResult,              updateImages,                UpdateImagesData,               kLogged,   parser.parseUpdateImagesData(data))
QOR_API_CALL(ImagesStatusResult,              completeImages,              CompleteImagesData,             kLogged,   parser.parseCompleteImagesData(data))

// Files, maintenance, edits, duplicates, culling, sorting and tasks.
QOR_API_CALL(FileUrisByIdsResult,             getFileUrisByIds,            GetFileUrisByIdsData,           kLogged,   parser.parseGetFileUrisByIdsData(data))
QOR_API_CALL(IdsByFileUrisResult,             getIdsByFileUris,            GetIdsByFileUrisData,           kLogged,   parser.parseGetIdsByFileUrisData(data))
QOR_API_CALL(ImagesInDirectoryResult,         getImagesInDirectory,        GetImagesInDirectoryData,       kLogged,   parser.parseGetImagesInDirectoryData(data))
QOR_API_CALL(ThumbnailsResult,                getThumbnails,               GetThumbnailsData,              kLogged,   parser.parseGetThumbnailsData(data))
QOR_API_CALL_NO_ARG(StatusResult,             optimizeDatabase,            kLogged,   std::make_unique<msg::OptimizeDatabaseRequest>())
QOR_API_CALL(StatusResult,                    backupDatabase,              BackupDatabaseData,             kLogged,   parser.parseBackupDatabaseData(data))
QOR_API_CALL_NO_ARG(ImagesRegistrationStatusResult, getImagesRegistrationStatus, kLogged, std::make_unique<msg::GetImagesRegistrationStatusRequest>())
QOR_API_CALL_NO_ARG(DatabaseIntegrityResult,  checkDatabaseIntegrity,      kLogged,   std::make_unique<msg::CheckDatabaseIntegrityRequest>())
QOR_API_CALL(StatusResult,                    updateFileUris,              UpdateFileUrisData,             kLogged,   parser.parseUpdateFileUrisData(data))
QOR_API_CALL(StatusResult,                    updateFileUri,               UpdateFileUriData,              kLogged,   parser.parseUpdateFileUriData(data))
QOR_API_CALL(StatusResult,                    removeAnnotationRelations,   RemoveAnnotationRelationsData,  kLogged,   parser.parseRemoveAnnotationRelationsData(data))
QOR_API_CALL(StatusResult,                    removeAnnotations,           RemoveAnnotationsData,          kLogged,   parser.parseRemoveAnnotationsData(data))
QOR_API_CALL(RawRegionsResult,                addRegion,                   AddRegionData,                  kLogged,   parser.parseAddRegionData(data))
QOR_API_CALL(StatusResult,                    removeFaceRegions,           RemoveFaceRegionsData,          kLogged,   parser.parseRemoveFaceRegionsData(data))
QOR_API_CALL(UpdatedRegionsResult,            rotateRegionsForImages,      RotateRegionsForImagesData,     kLogged,   parser.parseRotateRegionsForImagesData(data))
QOR_API_CALL_NO_ARG(UpdateStepsResult,        getUpdateSteps,              kLogged,   std::make_unique<msg::GetUpdateStepsRequest>())
QOR_API_CALL(StatusResult,                    addUpdateStep,               AddUpdateStepData,              kLogged,   parser.parseAddUpdateStepData(data))
QOR_API_CALL(StatusResult,                    updateTagger,                UpdateTaggerData,               kLogged,   parser.parseUpdateTaggerData(data))
QOR_API_CALL(StatusResult,                    removePlugins,               RemovePluginsData,              kLogged,   parser.parseRemovePluginsData(data))
QOR_API_CALL(DuplicateImagesResult,           findDuplicateImages,         FindDuplicateImagesData,        kLogged,   parser.parseFindDuplicateImagesData(data, /*asynchronous=*/false))
QOR_API_CALL(DuplicateImagesResult,           filterDuplicateImagesByFileHashes, FilterDuplicateImagesByFileHashesData, kLogged, parser.parseFilterDuplicateImagesByFileHashesData(data, /*asynchronous=*/false))
QOR_API_CALL(ImagesResult,                    performAutoCulling,          PerformAutoCullingData,         kLogged,   parser.parsePerformAutoCullingData(data))
QOR_API_CALL(ImagesResult,                    sortImages,                  ImageSortingData,               kLogged,   parser.parseImageSortingData(data))
QOR_API_CALL(AsyncTaskStatusResult,           getAsyncTaskStatus,          GetAsyncTaskStatusData,         kLogged,   parser.parseGetAsyncTaskStatusData(data))
QOR_API_CALL(StatusResult,                    cancelAsyncTask,             CancelAsyncTaskData,            kLogged,   parser.parseCancelAsyncTaskData(data))
QOR_API_CALL(AsyncTaskIdResult,               findDuplicateImagesAsync,    FindDuplicateImagesData,        kLogged,   parser.parseFindDuplicateImagesData(data, /*asynchronous=*/true))
QOR_API_CALL(AsyncTaskIdResult,               filterDuplicateImagesByFileHashesAsync, FilterDuplicateImagesByFileHashesData, kLogged, parser.parseFilterDuplicateImagesByFileHashesData(data, /*asynchronous=*/true))
QOR_API_CALL(DuplicateImagesResult,           getAsyncTaskResultFindDuplicateImages, GetAsyncTaskResultData, kLogged, parser.parseGetAsyncTaskResultData(data, Task::FIND_DUPLICATE_IMAGES))
QOR_API_CALL(DuplicateImagesResult,           getAsyncTaskResultFilterDuplicateImagesByFileHashes, GetAsyncTaskResultData, kLogged, parser.parseGetAsyncTaskResultData(data, Task::FILTER_DUPLICATE_IMAGES_BY_FILE_HASHES))
QOR_API_CALL_NO_ARG(StatusResult,             repairBitcodes,              kSilent,   parser.parseRepairBitcodesData(/*asynchronous=*/false))
QOR_API_CALL_NO_ARG(AsyncTaskIdResult,        repairBitcodesAsync,         kLogged,   parser.parseRepairBitcodesData(/*asynchronous=*/true))
QOR_API_CALL_NO_ARG(CountResult,              getNumberOfImagesRequiringBitcodeRepair, kSilent, parser.parseGetNumberOfImagesRequiringBitcodeRepair())
QOR_API_CALL_NO_ARG(IdResult,                 getEntireImageRegionId,      kSilent,   parser.parseGetEntireImageRegionId())

// clang-format on

#undef QOR_API_CALL
#undef QOR_API_CALL_NO_ARG
#undef QOR_API_FRAME_

// The two clusterings that need no engine request.

std::unique_ptr<ClusteringResult> clusterGPS(GPSClusteringData const& data) noexcept {
  // Not a table row because clusterGPS sends no engine request: dataCall still takes the global
  // lock shared and instance() still refuses with 101, and clusterGPS itself holds mutex_ shared
  // and checks the reset flag, but the parser, handler and composer are not touched. With kLogged
  // an unreadable position's std::runtime_error returns status 1 carrying its what() text, and the
  // log gets "Tessiv api clusterGPS: " followed by that text; a TessivException keeps its own code
  // and description.
  return frame::dataCall<EngineFunctions, ClusteringResult>(
      apiLock(), "clusterGPS", frame::kLogged,
      [&](EngineFunctions const& functions) { return functions.clusterGPS(data); });
}

// Like clusterGPS, it runs without an engine request: the timestamps and threshold pass straight
// from `data` to the clustering with no parsing step, so failures come only from the frame's
// checks or from the clustering itself.
std::unique_ptr<ClusteringResult> clusterTimestamps(TimestampClusteringData const& data) noexcept {
  // Returns the failure form of ClusteringResult, never null, whenever anything throws: for
  // example, a call after terminate() fails in instance() with 101 and the after-reset text, is
  // logged under "clusterTimestamps", and comes back as 101 with the exception's own description,
  // since kLogged keeps an engine exception's status.
  return frame::dataCall<EngineFunctions, ClusteringResult>(
      apiLock(), "clusterTimestamps", frame::kLogged,
      [&](EngineFunctions const& functions) { return functions.clusterTimestamps(data); });
}

}  // namespace qor::tessiv::api
