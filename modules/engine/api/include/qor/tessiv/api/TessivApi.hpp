#pragma once

// The exported functions of the engine library libqor-tessiv-api-shared: the
// one way into the engine. Each takes a request-data record (or nothing) and
// returns a freshly allocated result record that the caller owns.
//
// No exception leaves any of them: every failure comes back as the result's
// status, with the result's values at their failure values (ApiResults.hpp).
// Only when not even the failure result can be allocated does the process end
// (std::terminate). What comes back:
// - 0 with an empty description, or the engine's success text
//   ("<Request> was successful") for the plain-status functions;
// - 101 "API was not initialized properly. Call an initialization function
//   first." before the first successful initialize, and 101 "API was not
//   initialized properly after reset. Call an initialization function
//   first." after terminate;
// - the code and text of the request parser's refusal (100 or 2), of the
//   engine's answer (116 for work the engine does not do yet, 130, 201,
//   203, 601, 602 ...), 1 with the text of any other standard exception, and
//   1 "Unknown exception" for anything else.
// Except where a function says otherwise, a failure that does not come from
// the engine's own answer also writes the error line "Tessiv api <function>:
// <exception text>" to the engine log stream "tessiv_log".
//
// Threads: any number of threads may call the data functions at once; they
// share one reader-writer lock, which initialize(ApiInitializer) and terminate
// take exclusively, so those two wait for running calls and calls arriving
// while they wait queue behind them. Asynchronous tasks run outside the lock.

#include <memory>

#include "qor/tessiv/api/ApiResults.hpp"
#include "qor/tessiv/api/data/ApiDataTypes.hpp"

// The exported functions keep default visibility whatever the library's
// default: they are the library's interface.
#define QOR_TESSIV_API __attribute__((visibility("default")))

namespace qor::tessiv::api {

class ApiInitializer;

// --- Life cycle ---------------------------------------------------------

// 1 and 6589, in every state, without a lock.
QOR_TESSIV_API int getVersionMajor() noexcept;
QOR_TESSIV_API int getVersionMinor() noexcept;

// Registers the engine log (when the settings name a log file: append,
// 4,096,000 bytes a file, 5 files, errors only; a registration made by an
// earlier initialize is replaced, not doubled), validates and installs the
// settings, then builds the engine on the first call, rebuilds it after
// terminate, and keeps it otherwise. Success 0 with an empty description; an
// invalid setting 100 with the configuration's text (the engine state
// unchanged); a failed engine construction its code and text, and the next
// initialize tries again. Failures are logged as "Tessiv api initialize: ...".
QOR_TESSIV_API std::unique_ptr<StatusResult> initialize(ApiInitializer const& initializer) noexcept;
// The Lightroom plug-in edition's settings built from `data`, then the call
// above. A failure to build them is returned without a log line. Concurrent
// calls build one after another.
QOR_TESSIV_API std::unique_ptr<StatusResult> initialize(InitializationData const& data) noexcept;
// Removes the engine log, then stops the engine: unfinished asynchronous
// tasks are asked to cancel, and terminate returns once running calls and
// tasks have ended; every task is discarded. 0 with an empty description,
// also before any initialize and when already terminated; 1 with the
// exception's text when stopping fails. Writes no log line.
QOR_TESSIV_API std::unique_ptr<StatusResult> terminate() noexcept;
// Creates the networks and loads the plug-ins' resources (once).
// 0 "LoadResourcesRequest was successful".
QOR_TESSIV_API std::unique_ptr<StatusResult> loadResources() noexcept;

// --- Annotations --------------------------------------------------------

QOR_TESSIV_API std::unique_ptr<StatusResult> addAnnotations(
    AddAnnotationsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> confirmAnnotations(
    ConfirmAnnotationsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> renameCustomAnnotation(
    RenameCustomAnnotationData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> removeAnnotationRelations(
    RemoveAnnotationRelationsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> removeAnnotations(
    RemoveAnnotationsData const& data) noexcept;
// The next three and getImagesWithSpecialStatus answer every engine exception
// (a refused argument included) with the fixed 101 "API was not initialized
// properly. Call an initialization function first."; their log line keeps
// the exception's own text.
QOR_TESSIV_API std::unique_ptr<AnnotationsResult> getAnnotations(
    GetAnnotationsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<AnnotationsByCustomIdsResult> getAnnotationsByCustomIds(
    GetAnnotationsByCustomIdsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<AnnotationListResult> getAnnotationList(
    GetAnnotationListData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<RecommendedTagsResult> getRecommendedTags(
    GetRecommendedTagsData const& data) noexcept;

// --- Photos and files ---------------------------------------------------

QOR_TESSIV_API std::unique_ptr<ImagesStatusResult> registerImages(
    RegisterImagesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<UpdateImagesResult> updateImages(
    UpdateImagesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<ImagesStatusResult> completeImages(
    CompleteImagesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> deregisterImages(
    DeregisterImagesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<RegisteredImagesResult> getImagesWithSpecialStatus(
    GetImagesWithSpecialStatusData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<ErrorImagesResult> getErrorImages(
    GetErrorImagesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<TessivInfoResult> getTessivInfo() noexcept;
QOR_TESSIV_API std::unique_ptr<DescriptorsResult> getDescriptors(
    GetDescriptorsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<PluginVersionsResult> getPluginVersionInformation() noexcept;
QOR_TESSIV_API std::unique_ptr<FileUrisByIdsResult> getFileUrisByIds(
    GetFileUrisByIdsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<IdsByFileUrisResult> getIdsByFileUris(
    GetIdsByFileUrisData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<ImagesInDirectoryResult> getImagesInDirectory(
    GetImagesInDirectoryData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<ThumbnailsResult> getThumbnails(
    GetThumbnailsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> updateFileUris(
    UpdateFileUrisData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> updateFileUri(UpdateFileUriData const& data) noexcept;

// --- Regions ------------------------------------------------------------

QOR_TESSIV_API std::unique_ptr<UnregisteredRegionsResult> calculateRegions(
    CalculateRegionsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<RawRegionsResult> getRegionsByIds(
    GetRegionsByIdsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<RegionsResult> getRegions(GetRegionsData const& data) noexcept;
// Logs its failures as "Tessiv api getRegions: ...".
QOR_TESSIV_API std::unique_ptr<RegionsIdsResult> getRegionsIds(
    GetRegionsIdsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<RawRegionsResult> addRegion(AddRegionData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> removeFaceRegions(
    RemoveFaceRegionsData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<UpdatedRegionsResult> rotateRegionsForImages(
    RotateRegionsForImagesData const& data) noexcept;
// The id of the whole-image segmenter's region. Writes no log line.
QOR_TESSIV_API std::unique_ptr<IdResult> getEntireImageRegionId() noexcept;

// --- Search and clustering ----------------------------------------------

QOR_TESSIV_API std::unique_ptr<ImagesResult> getImages(GetImagesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<CountResult> getImagesCount(GetImagesCountData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<ImagesResult> getSimilarImages(
    GetSimilarImagesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<CountResult> getSimilarImagesCount(
    GetSimilarImagesCountData const& data) noexcept;
// Logs its failures as "Tessiv api getImageByTextDescription: ...".
QOR_TESSIV_API std::unique_ptr<ImagesResult> getImagesByTextDescription(
    GetImagesByTextDescriptionData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<SimilarFacesImagesResult> getSimilarFaces(
    GetSimilarFacesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<DistanceLimitResult> getDistanceLimit(
    GetDistanceLimitData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<DistanceLimitResult> convertDistanceLimit(
    ConvertDistanceLimitData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<ImageClusteringResult> clusterImages(
    ImageClusteringData const& data) noexcept;
// Computed without the engine, but only while it runs (101 otherwise). An
// unreadable position fails the whole call with 1 and the parser's text
// ("Could not parse GPS: latitude must not contain E or W!", ...).
QOR_TESSIV_API std::unique_ptr<ClusteringResult> clusterGPS(GPSClusteringData const& data) noexcept;
// Method 0 clusters by gaps, any other finds important moments.
QOR_TESSIV_API std::unique_ptr<ClusteringResult> clusterTimestamps(
    TimestampClusteringData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<ImagesResult> performAutoCulling(
    PerformAutoCullingData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<ImagesResult> sortImages(ImageSortingData const& data) noexcept;

// --- Duplicates and asynchronous tasks ------------------------------------
// A task is started by an ...Async function (its id counts from 1 in each
// process and is never reused), polled and canceled any number of times and
// fetched once with the fetch function of its kind; 130 for an unknown id,
// 100 for a task of another kind, 601 before it finished, 602 when it was
// canceled.

QOR_TESSIV_API std::unique_ptr<DuplicateImagesResult> findDuplicateImages(
    FindDuplicateImagesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<AsyncTaskIdResult> findDuplicateImagesAsync(
    FindDuplicateImagesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<DuplicateImagesResult> filterDuplicateImagesByFileHashes(
    FilterDuplicateImagesByFileHashesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<AsyncTaskIdResult> filterDuplicateImagesByFileHashesAsync(
    FilterDuplicateImagesByFileHashesData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<AsyncTaskStatusResult> getAsyncTaskStatus(
    GetAsyncTaskStatusData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> cancelAsyncTask(
    CancelAsyncTaskData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<DuplicateImagesResult> getAsyncTaskResultFindDuplicateImages(
    GetAsyncTaskResultData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<DuplicateImagesResult>
getAsyncTaskResultFilterDuplicateImagesByFileHashes(GetAsyncTaskResultData const& data) noexcept;
// Recomputes the stored codes of the photos that need it. Writes no log line.
QOR_TESSIV_API std::unique_ptr<StatusResult> repairBitcodes() noexcept;
// The same as a task, whose outcome cannot be fetched (both fetches answer
// 100); it stays until terminate.
QOR_TESSIV_API std::unique_ptr<AsyncTaskIdResult> repairBitcodesAsync() noexcept;
// Writes no log line.
QOR_TESSIV_API std::unique_ptr<CountResult> getNumberOfImagesRequiringBitcodeRepair() noexcept;

// --- Maintenance and plug-ins ---------------------------------------------

QOR_TESSIV_API std::unique_ptr<StatusResult> optimizeDatabase() noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> backupDatabase(
    BackupDatabaseData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<ImagesRegistrationStatusResult>
getImagesRegistrationStatus() noexcept;
QOR_TESSIV_API std::unique_ptr<DatabaseIntegrityResult> checkDatabaseIntegrity() noexcept;
QOR_TESSIV_API std::unique_ptr<UpdateStepsResult> getUpdateSteps() noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> addUpdateStep(AddUpdateStepData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> updateTagger(UpdateTaggerData const& data) noexcept;
QOR_TESSIV_API std::unique_ptr<StatusResult> removePlugins(RemovePluginsData const& data) noexcept;

}  // namespace qor::tessiv::api
