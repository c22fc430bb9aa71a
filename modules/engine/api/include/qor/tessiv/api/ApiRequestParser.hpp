#pragma once

// The request parser of the engine API: turns the request data a caller
// filled (qor/tessiv/api/data/) into the engine request message the request
// handler dispatches.
//
// Every member is const and keeps no state: any number of threads may call
// one parser at once. Each reads its request data, builds one new message and
// hands it over, uniquely owned. Invalid data throws TessivException before a
// message is handed out (whatever was built is released): 100 for an invalid
// argument, 2 for an enumeration that cannot be converted, each with the text
// the member names. Nothing else is checked here: empty lists, empty names and
// zero limits pass on for the engine to judge. The parser never touches the
// database, the configuration or the engine.
//
// Conventions of every member:
// - A photo named by file URI becomes RegisteredImage(fileUri), one named by
//   custom id RegisteredImage(customId); where both lists are taken, the
//   file-URI photos come first, each list in its given order.
// - A keyword expression is converted node by node into the engine's terms of
//   the same shape; a null root means no keyword restriction. A null node
//   below the root gives 100 "ApiRequestParser: Unable to convert
//   annotations. AnnotationTerm is empty", a node of another kind 2 "...
//   AnnotationTerm is unknown", and an expression nested more than 1,000
//   levels deep 100 "... AnnotationTerm is too deep" (the database refuses
//   deeper filters, and the conversion must not run out of stack).
// - A region shape becomes a framework region: a Face (tested first) a face
//   region of region type face type + 4 (2 "ApiResponseComposer: can not
//   convert FaceType to RegionType" for a face type above 2), any other
//   Rectangle a rectangular region, from the upper-left corner when upright
//   and from the centre and angle when rotated. Any other shape, and a null
//   shape wherever a shape is given, gives 100 "given ImageRegion not
//   implemented". The two indices each member passes enter a rectangle as
//   (local, global) and a face as (global, local).
// - Enumeration numbers appear in texts as the signed decimal number.
//
// The members are grouped by concern; each group's bodies live in the file
// named above it, under src/.

#include <memory>

#include "qor/tessiv/api/data/ApiDataTypes.hpp"
#include "qor/tessiv/engine/AsyncTaskType.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::api {

class ApiRequestParser {
 public:
  using AsyncTaskType = engine::AsyncTaskType;

  // ImageParsers.cpp: registration, files and photo lists.

  // One unregistered photo per file URI with the properties, region (indices
  // 10001, 0) and custom id given for it; then the alias of every listed file
  // URI that has one (an alias for another URI is never handed over); then the
  // three flags.
  std::unique_ptr<engine::messages::RegisterImagesRequest> parseRegisterImagesData(
      RegisterImagesData const& data) const;
  // One registered photo per file URI with its properties, region and custom
  // id, as registration.
  std::unique_ptr<engine::messages::CompleteImagesRequest> parseCompleteImagesData(
      CompleteImagesData const& data) const;
  // As completion, then the aliases and store-original flag, then the plug-ins
  // when either set is not empty (tagger types to remove only with tagger
  // types). The mode is checked after the request is built: above 1 gives 2
  // "ApiRequestParser: Unable to convert unknown TaggerUpdateAnnotationsMode";
  // a mode other than the default with no tagger types gives 100 "set
  // TaggerUpdateAnnotationsMode is not allowed in full update. Call setPlugins
  // first to specify taggerTypes.". Last the match-face-regions flag.
  std::unique_ptr<engine::messages::UpdateImagesRequest> parseUpdateImagesData(
      UpdateImagesData const& data) const;
  // The photos when either photo list is given (folders are then ignored),
  // else the folders; 100 "ApiRequestParser: DeregisterImagesData: Either
  // registered images or directories must be specified" when all three lists
  // are empty.
  std::unique_ptr<engine::messages::DeregisterImagesRequest> parseDeregisterImagesData(
      DeregisterImagesData const& data) const;
  std::unique_ptr<engine::messages::GetFileUrisByIdsRequest> parseGetFileUrisByIdsData(
      GetFileUrisByIdsData const& data) const;
  std::unique_ptr<engine::messages::GetIdsByFileUrisRequest> parseGetIdsByFileUrisData(
      GetIdsByFileUrisData const& data) const;
  std::unique_ptr<engine::messages::GetImagesInDirectoryRequest> parseGetImagesInDirectoryData(
      GetImagesInDirectoryData const& data) const;
  std::unique_ptr<engine::messages::GetThumbnailsRequest> parseGetThumbnailsData(
      GetThumbnailsData const& data) const;
  std::unique_ptr<engine::messages::UpdateFileUrisRequest> parseUpdateFileUrisData(
      UpdateFileUrisData const& data) const;
  // The photo by its file URI when that is not empty, else by custom id.
  std::unique_ptr<engine::messages::UpdateFileUriRequest> parseUpdateFileUriData(
      UpdateFileUriData const& data) const;
  // All error codes unless the data has one.
  std::unique_ptr<engine::messages::GetErrorImagesRequest> parseGetErrorImagesData(
      GetErrorImagesData const& data) const;
  // 2 "ApiResponseComposer: can not convert ImagesSpecialStatus" above 1.
  std::unique_ptr<engine::messages::GetImagesWithSpecialStatusRequest>
  parseGetImagesWithSpecialStatusData(GetImagesWithSpecialStatusData const& data) const;
  // Registered, then unregistered photos; the feature types always set.
  std::unique_ptr<engine::messages::GetDescriptorsRequest> parseGetDescriptorsData(
      GetDescriptorsData const& data) const;
  std::unique_ptr<engine::messages::GetTessivInfoRequest> parseGetTessivInfoData() const;
  std::unique_ptr<engine::messages::GetPluginVersionInformationRequest>
  parseGetPluginVersionInformationData() const;

  // AnnotationRegionParsers.cpp: annotations, regions and recommended tags.

  // The region pairs when any is given (file-URI pairs first; photos and
  // segmenter type are then unused), else the photos with the segmenter type.
  std::unique_ptr<engine::messages::AddAnnotationsRequest> parseAddAnnotationsData(
      AddAnnotationsData const& data) const;
  // As parseAddAnnotationsData, with the annotations and tagger types.
  std::unique_ptr<engine::messages::RemoveAnnotationRelationsRequest>
  parseRemoveAnnotationRelationsData(RemoveAnnotationRelationsData const& data) const;
  std::unique_ptr<engine::messages::ConfirmAnnotationsRequest> parseConfirmAnnotationsData(
      ConfirmAnnotationsData const& data) const;
  std::unique_ptr<engine::messages::RenameCustomAnnotationRequest> parseRenameCustomAnnotationData(
      RenameCustomAnnotationData const& data) const;
  std::unique_ptr<engine::messages::RemoveAnnotationsRequest> parseRemoveAnnotationsData(
      RemoveAnnotationsData const& data) const;
  // The request with confidences; the tagger types only when given.
  std::unique_ptr<engine::messages::GetAnnotationsWithConfidencesRequest> parseGetAnnotationsData(
      GetAnnotationsData const& data) const;
  std::unique_ptr<engine::messages::GetAnnotationsByCustomIdsRequest>
  parseGetAnnotationsByCustomIdsData(GetAnnotationsByCustomIdsData const& data) const;
  std::unique_ptr<engine::messages::GetAnnotationListRequest> parseGetAnnotationListData(
      GetAnnotationListData const& data) const;
  // The shape converted first (indices 10001, 0), then the photo named by
  // file URI when not empty, else by custom id.
  std::unique_ptr<engine::messages::AddRegionRequest> parseAddRegionData(
      AddRegionData const& data) const;
  std::unique_ptr<engine::messages::RemoveFaceRegionsRequest> parseRemoveFaceRegionsData(
      RemoveFaceRegionsData const& data) const;
  std::unique_ptr<engine::messages::RotateRegionsForImagesRequest> parseRotateRegionsForImagesData(
      RotateRegionsForImagesData const& data) const;
  std::unique_ptr<engine::messages::CalculateRegionsRequest> parseCalculateRegionsData(
      CalculateRegionsData const& data) const;
  std::unique_ptr<engine::messages::GetRegionsByIdsRequest> parseGetRegionsByIdsData(
      GetRegionsByIdsData const& data) const;
  // The custom-id photos when any is given, else the file-URI photos; the
  // three filters always set.
  std::unique_ptr<engine::messages::GetRegionsRequest> parseGetRegionsData(
      GetRegionsData const& data) const;
  std::unique_ptr<engine::messages::GetRegionsIdsRequest> parseGetRegionsIdsData(
      GetRegionsIdsData const& data) const;
  // Every photo is built first (region shapes with indices 10001, 0;
  // registered photos may have a file analysed in their place, which gets its
  // own properties, shape and bytes); then the mode is checked: 2
  // "ApiResponseComposer: can not convert RecommendedTagsMode" above 3.
  std::unique_ptr<engine::messages::GetRecommendedTagsRequest> parseGetRecommendedTagsData(
      GetRecommendedTagsData const& data) const;

  // SearchParsers.cpp: keyword, similarity and face searches, distance limits
  // and clustering.

  std::unique_ptr<engine::messages::GetImagesRequest> parseGetImagesData(
      GetImagesData const& data) const;
  std::unique_ptr<engine::messages::GetImagesRequest> parseGetImagesCountData(
      GetImagesCountData const& data) const;
  // The example photos, or a descriptor, which needs exactly one feature type
  // (else 100 "search with FeatureData is implemented only for exactly one
  // FeatureType") and makes the example photos unused.
  std::unique_ptr<engine::messages::GetSimilarImagesRequest> parseGetSimilarImagesData(
      GetSimilarImagesData const& data) const;
  std::unique_ptr<engine::messages::GetSimilarImagesRequest> parseGetSimilarImagesCountData(
      GetSimilarImagesCountData const& data) const;
  std::unique_ptr<engine::messages::GetImagesByTextDescriptionRequest>
  parseGetImagesByTextDescriptionData(GetImagesByTextDescriptionData const& data) const;
  // Registered photos by custom id, then by file URI. Given shapes are
  // converted in region-key order, registered file URIs first, with indices
  // (10001 + k, k), k counting every converted shape from 0.
  std::unique_ptr<engine::messages::GetSimilarFacesRequest> parseGetSimilarFacesData(
      GetSimilarFacesData const& data) const;
  // The level (1 to 3), then the application (0 to 2) are checked: 100
  // "GetDistanceLimitData: Unknown DistanceLimitLevel: <n>" or "...
  // DistanceLimitApplication: <n>".
  std::unique_ptr<engine::messages::GetDistanceLimitRequest> parseGetDistanceLimitData(
      GetDistanceLimitData const& data) const;
  // 100 "ConvertDistanceLimitData: Unknown DistanceLimitApplication: <n>".
  std::unique_ptr<engine::messages::ConvertDistanceLimitRequest> parseConvertDistanceLimitData(
      ConvertDistanceLimitData const& data) const;
  // The file-URI photos when given, else the custom-id photos, else all.
  std::unique_ptr<engine::messages::ImageClusteringRequest> parseImageClusteringData(
      ImageClusteringData const& data) const;

  // TaskParsers.cpp: duplicates, culling, sorting, tasks and maintenance.

  // The variant named by getType(), reached by a checked cast of the
  // reference (std::bad_cast when the object is another variant); 100
  // "FindDuplicateImagesData: Unknown FindDuplicateImagesDataType: <n>" for
  // a type of 6 and more. Variants 0 to 5 give the methods 2, 3, 4, 0, 0, 1.
  // The thread count is always set, an empty photo list never; groups to
  // refine get similarity 1.0.
  std::unique_ptr<engine::messages::FindDuplicateImagesRequest> parseFindDuplicateImagesData(
      FindDuplicateImagesData const& data, bool asynchronous) const;
  // Members named by file URI and custom id, similarity 1.0; 100
  // "FilterDuplicateImagesByFileHashesData: File URIs are required for all
  // images" when a member's custom id has no file URI.
  std::unique_ptr<engine::messages::FilterDuplicateImagesByFileHashesRequest>
  parseFilterDuplicateImagesByFileHashesData(FilterDuplicateImagesByFileHashesData const& data,
                                             bool asynchronous) const;
  // The quotas only where the data sets them.
  std::unique_ptr<engine::messages::PerformAutoCullingRequest> parsePerformAutoCullingData(
      PerformAutoCullingData const& data) const;
  std::unique_ptr<engine::messages::ImageSortingRequest> parseImageSortingData(
      ImageSortingData const& data) const;
  std::unique_ptr<engine::messages::GetAsyncTaskStatusRequest> parseGetAsyncTaskStatusData(
      GetAsyncTaskStatusData const& data) const;
  std::unique_ptr<engine::messages::GetAsyncTaskResultRequest> parseGetAsyncTaskResultData(
      GetAsyncTaskResultData const& data, AsyncTaskType const& expectedType) const;
  std::unique_ptr<engine::messages::CancelAsyncTaskRequest> parseCancelAsyncTaskData(
      CancelAsyncTaskData const& data) const;
  std::unique_ptr<engine::messages::RepairBitcodesRequest> parseRepairBitcodesData(
      bool asynchronous) const;
  std::unique_ptr<engine::messages::GetNumberOfImagesRequiringBitcodeRepairRequest>
  parseGetNumberOfImagesRequiringBitcodeRepair() const;
  std::unique_ptr<engine::messages::GetEntireImageRegionIdRequest> parseGetEntireImageRegionId()
      const;
  std::unique_ptr<engine::messages::BackupDatabaseRequest> parseBackupDatabaseData(
      BackupDatabaseData const& data) const;
  std::unique_ptr<engine::messages::AddUpdateStepRequest> parseAddUpdateStepData(
      AddUpdateStepData const& data) const;
  // The old name always set, also when empty.
  std::unique_ptr<engine::messages::UpdateTaggerRequest> parseUpdateTaggerData(
      UpdateTaggerData const& data) const;
  std::unique_ptr<engine::messages::RemovePluginsRequest> parseRemovePluginsData(
      RemovePluginsData const& data) const;
};

}  // namespace qor::tessiv::api
