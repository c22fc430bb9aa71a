/*
 * Enumerates the request classes in one fixed order, so that requests, like the replies in
 * ReplyList.hpp, can be numbered and dispatched without their definitions being included here.
 * Request.hpp includes this header, so the list is visible to every class derived from Request.
 * The family has 60 entries against the replies' 35, and the trailing number on each entry mirrors
 * its position. Requests and replies are numbered by separate lists, so a request's tag says
 * nothing about the tag of the reply that answers it.
 */
#pragma once

// The request family in table order: the root first, then every request class.
// A request's position in this list (counting the root as 1) is its tag and
// its slot in the request handler's table. A new request class is
// forward-declared here and appended to the list; its DEFINE_VISITABLE() does
// not compile until it is, and the visitor that handles requests binds over
// exactly this list. AllRequests.hpp includes every class.

#include "qor/tessiv/engine/Visitable.hpp"

namespace qor::tessiv::engine::messages {

// Declaration order here has no effect; only the TypeList below sets the tags. Keeping both in the
// same order lets a reader check one against the other line by line.
class Request;
class ImageClusteringRequest;
class GetAnnotationsRequest;
class GetAnnotationsByCustomIdsRequest;
class GetAnnotationListRequest;
class GetAnnotationsWithConfidencesRequest;
class GetImagesWithSpecialStatusRequest;
class GetTessivInfoRequest;
// GetImagesRequest has tag 9 and GetSimilarImagesRequest tag 17. They are the two requests whose
// count-mode constructors reject false with the texts of MessageTexts.hpp.
class GetImagesRequest;
class GetErrorImagesRequest;
class GetRecommendedTagsRequest;
class GetRegionsRequest;
class GetRegionsIdsRequest;
class GetRegionsByIdsRequest;
class CalculateRegionsRequest;
class GetDescriptorsRequest;
class GetSimilarImagesRequest;
class GetImagesByTextDescriptionRequest;
class GetSimilarFacesRequest;
class GetDistanceLimitRequest;
class ConvertDistanceLimitRequest;
class GetPluginVersionInformationRequest;
// InvalidRequest holds tag 23 like any other member: it is a class of the family, not a special
// value, and it shifts with the rest when something is inserted above it.
class InvalidRequest;
class RegisterImagesRequest;
// UpdateImagesRequest, tag 25, is the request whose setTaggerUpdateAnnotationsMode raises the
// full-update text of MessageTexts.hpp.
class UpdateImagesRequest;
class CompleteImagesRequest;
class GetFileUrisByIdsRequest;
class GetIdsByFileUrisRequest;
class GetImagesInDirectoryRequest;
class GetThumbnailsRequest;
class OptimizeDatabaseRequest;
class BackupDatabaseRequest;
class GetImagesRegistrationStatusRequest;
class CheckDatabaseIntegrityRequest;
class UpdateFileUrisRequest;
class UpdateFileUriRequest;
class AddAnnotationsRequest;
class ConfirmAnnotationsRequest;
class RemoveAnnotationRelationsRequest;
class RenameCustomAnnotationRequest;
class RemoveAnnotationsRequest;
class RemoveFaceRegionsRequest;
class RotateRegionsForImagesRequest;
class GetUpdateStepsRequest;
class AddUpdateStepRequest;
class UpdateTaggerRequest;
class RemovePluginsRequest;
class FindDuplicateImagesRequest;
class FilterDuplicateImagesByFileHashesRequest;
class PerformAutoCullingRequest;
class ImageSortingRequest;
class LoadResourcesRequest;
class GetAsyncTaskStatusRequest;
class CancelAsyncTaskRequest;
class RepairBitcodesRequest;
class GetNumberOfImagesRequiringBitcodeRepairRequest;
class GetEntireImageRegionIdRequest;
class AddRegionRequest;
class GetAsyncTaskResultRequest;
// DeregisterImagesRequest is the last entry, with tag 60. A new request goes after it so that tags
// 1 to 60 keep their slots in the handler's table.
class DeregisterImagesRequest;

}  // namespace qor::tessiv::engine::messages

namespace qor::tessiv::engine {

// Specialises the family trait for Request with the root at position 1; the handler's visitor
// binds over this type. Example: inserting a class between GetTessivInfoRequest (8) and
// GetImagesRequest (9) makes GetImagesRequest 10 and DeregisterImagesRequest 61. Every trailing
// number from there to the end must then change, and the list grows to 61 entries.
template <>
struct FamilyClasses<messages::Request> {
  using type = TypeList<messages::Request,                                         // 1
                        messages::ImageClusteringRequest,                          // 2
                        messages::GetAnnotationsRequest,                           // 3
                        messages::GetAnnotationsByCustomIdsRequest,                // 4
                        messages::GetAnnotationListRequest,                        // 5
                        messages::GetAnnotationsWithConfidencesRequest,            // 6
                        messages::GetImagesWithSpecialStatusRequest,               // 7
                        messages::GetTessivInfoRequest,                            // 8
                        messages::GetImagesRequest,                                // 9
                        messages::GetErrorImagesRequest,                           // 10
                        messages::GetRecommendedTagsRequest,                       // 11
                        messages::GetRegionsRequest,                               // 12
                        messages::GetRegionsIdsRequest,                            // 13
                        messages::GetRegionsByIdsRequest,                          // 14
                        messages::CalculateRegionsRequest,                         // 15
                        messages::GetDescriptorsRequest,                           // 16
                        messages::GetSimilarImagesRequest,                         // 17
                        messages::GetImagesByTextDescriptionRequest,               // 18
                        messages::GetSimilarFacesRequest,                          // 19
                        messages::GetDistanceLimitRequest,                         // 20
                        messages::ConvertDistanceLimitRequest,                     // 21
                        messages::GetPluginVersionInformationRequest,              // 22
                        messages::InvalidRequest,                                  // 23
                        messages::RegisterImagesRequest,                           // 24
                        messages::UpdateImagesRequest,                             // 25
                        messages::CompleteImagesRequest,                           // 26
                        messages::GetFileUrisByIdsRequest,                         // 27
                        messages::GetIdsByFileUrisRequest,                         // 28
                        messages::GetImagesInDirectoryRequest,                     // 29
                        messages::GetThumbnailsRequest,                            // 30
                        messages::OptimizeDatabaseRequest,                         // 31
                        messages::BackupDatabaseRequest,                           // 32
                        messages::GetImagesRegistrationStatusRequest,              // 33
                        messages::CheckDatabaseIntegrityRequest,                   // 34
                        messages::UpdateFileUrisRequest,                           // 35
                        messages::UpdateFileUriRequest,                            // 36
                        messages::AddAnnotationsRequest,                           // 37
                        messages::ConfirmAnnotationsRequest,                       // 38
                        messages::RemoveAnnotationRelationsRequest,                // 39
                        messages::RenameCustomAnnotationRequest,                   // 40
                        messages::RemoveAnnotationsRequest,                        // 41
                        messages::RemoveFaceRegionsRequest,                        // 42
                        messages::RotateRegionsForImagesRequest,                   // 43
                        messages::GetUpdateStepsRequest,                           // 44
                        messages::AddUpdateStepRequest,                            // 45
                        messages::UpdateTaggerRequest,                             // 46
                        messages::RemovePluginsRequest,                            // 47
                        messages::FindDuplicateImagesRequest,                      // 48
                        messages::FilterDuplicateImagesByFileHashesRequest,        // 49
                        messages::PerformAutoCullingRequest,                       // 50
                        messages::ImageSortingRequest,                             // 51
                        messages::LoadResourcesRequest,                            // 52
                        messages::GetAsyncTaskStatusRequest,                       // 53
                        messages::CancelAsyncTaskRequest,                          // 54
                        messages::RepairBitcodesRequest,                           // 55
                        messages::GetNumberOfImagesRequiringBitcodeRepairRequest,  // 56
                        messages::GetEntireImageRegionIdRequest,                   // 57
                        messages::AddRegionRequest,                                // 58
                        messages::GetAsyncTaskResultRequest,                       // 59
                        messages::DeregisterImagesRequest                          // 60
                        >;
};

}  // namespace qor::tessiv::engine
