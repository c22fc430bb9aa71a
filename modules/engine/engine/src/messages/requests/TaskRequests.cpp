// Requests of the duplicate search, the filtering of duplicates by file
// hashes, clustering, automatic culling and sorting, asynchronous tasks, the
// bitcode repair and plug-in maintenance.

#include <utility>

#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FilterDuplicateImagesByFileHashesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetNumberOfImagesRequiringBitcodeRepairRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageClusteringRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageSortingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/PerformAutoCullingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemovePluginsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateTaggerRequest.hpp"

namespace qor::tessiv::engine::messages {

FindDuplicateImagesRequest::FindDuplicateImagesRequest(bool const& asynchronous)
    : asynchronous_(asynchronous) {}
// Member-wise: the settings are copied, and the inputs, held through shared
// pointers, are shared with the source.
FindDuplicateImagesRequest::FindDuplicateImagesRequest(FindDuplicateImagesRequest const& other) =
    default;
FindDuplicateImagesRequest::~FindDuplicateImagesRequest() = default;

FilterDuplicateImagesByFileHashesRequest::FilterDuplicateImagesByFileHashesRequest(
    bool const& asynchronous)
    : asynchronous_(asynchronous) {}
FilterDuplicateImagesByFileHashesRequest::FilterDuplicateImagesByFileHashesRequest(
    FilterDuplicateImagesByFileHashesRequest const&) = default;
FilterDuplicateImagesByFileHashesRequest::~FilterDuplicateImagesByFileHashesRequest() = default;

ImageClusteringRequest::ImageClusteringRequest(std::string const& segmenterType,
                                               std::string const& featureType, bool getCustomId,
                                               float userDefinedThreshold,
                                               unsigned int numIterations, bool removeDuplicates)
    : ImageClusteringRequest({}, segmenterType, featureType, getCustomId, userDefinedThreshold,
                             numIterations, removeDuplicates) {}
ImageClusteringRequest::ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                                               std::string const& segmenterType,
                                               std::string const& featureType, bool getCustomId,
                                               float userDefinedThreshold,
                                               unsigned int numIterations, bool removeDuplicates)
    : ImageClusteringRequest(registeredImages, segmenterType, featureType, getCustomId, {},
                             userDefinedThreshold, numIterations, removeDuplicates) {}
ImageClusteringRequest::ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                                               std::string const& segmenterType,
                                               std::string const& featureType, bool getCustomId,
                                               Timestamps const& timestamps,
                                               float userDefinedThreshold,
                                               unsigned int numIterations, bool removeDuplicates)
    : registeredImages_(registeredImages),
      segmenterType_(segmenterType),
      featureType_(featureType),
      getCustomId_(getCustomId),
      timestamps_(timestamps),
      userDefinedThreshold_(userDefinedThreshold),
      numIterations_(numIterations),
      removeDuplicates_(removeDuplicates) {}
ImageClusteringRequest::ImageClusteringRequest(
    std::vector<RegisteredImage> const& registeredImages, std::string const& segmenterType,
    std::string const& featureType, bool getCustomId, Timestamps const& timestamps,
    AssignmentsByFileUri const& userDefinedClusterAssignmentsFileUri, float userDefinedThreshold,
    unsigned int numIterations, bool removeDuplicates)
    : ImageClusteringRequest(registeredImages, segmenterType, featureType, getCustomId, timestamps,
                             userDefinedThreshold, numIterations, removeDuplicates) {
  userDefinedClusterAssignmentsFileUri_ = userDefinedClusterAssignmentsFileUri;
}
ImageClusteringRequest::ImageClusteringRequest(
    std::vector<RegisteredImage> const& registeredImages, std::string const& segmenterType,
    std::string const& featureType, bool getCustomId, Timestamps const& timestamps,
    AssignmentsByCustomId const& userDefinedClusterAssignmentsCustomId, float userDefinedThreshold,
    unsigned int numIterations, bool removeDuplicates)
    : ImageClusteringRequest(registeredImages, segmenterType, featureType, getCustomId, timestamps,
                             userDefinedThreshold, numIterations, removeDuplicates) {
  userDefinedClusterAssignmentsCustomId_ = userDefinedClusterAssignmentsCustomId;
}
ImageClusteringRequest::~ImageClusteringRequest() = default;

PerformAutoCullingRequest::PerformAutoCullingRequest(
    InputCollections const& inputCollections,
    InputCollectionsWithRegions const& inputCollectionsWithRegions, Annotations const& annotations,
    AnnotationsWithRegions const& annotationsWithRegions, bool getCustomIds,
    bool cullRemainingScenesWithoutFaces)
    : inputCollections_(inputCollections),
      inputCollectionsWithRegions_(inputCollectionsWithRegions),
      annotations_(annotations),
      annotationsWithRegions_(annotationsWithRegions),
      getCustomIds_(getCustomIds),
      cullRemainingScenesWithoutFaces_(cullRemainingScenesWithoutFaces) {}
PerformAutoCullingRequest::~PerformAutoCullingRequest() = default;

void PerformAutoCullingRequest::setNumImagesPerScene(
    unsigned long const& numImagesPerScene) noexcept {
  numImagesPerScene_ = numImagesPerScene;
  hasNumImagesPerScene_ = true;
}

void PerformAutoCullingRequest::setPercentageOfImagesPerScene(
    float const& percentageOfImagesPerScene) noexcept {
  percentageOfImagesPerScene_ = percentageOfImagesPerScene;
  hasPercentageOfImagesPerScene_ = true;
}

ImageSortingRequest::ImageSortingRequest(
    std::vector<unsigned long long> const& registeredImageCustomIds, Regions const& regions,
    std::vector<std::string> const& annotations)
    : registeredImageCustomIds_(registeredImageCustomIds),
      regions_(regions),
      annotations_(annotations) {}
ImageSortingRequest::~ImageSortingRequest() = default;

GetAsyncTaskStatusRequest::GetAsyncTaskStatusRequest(unsigned long long const& taskId)
    : taskId_(taskId) {}
GetAsyncTaskStatusRequest::~GetAsyncTaskStatusRequest() = default;

CancelAsyncTaskRequest::CancelAsyncTaskRequest(unsigned long long const& taskId)
    : taskId_(taskId) {}
CancelAsyncTaskRequest::~CancelAsyncTaskRequest() = default;

GetAsyncTaskResultRequest::GetAsyncTaskResultRequest(unsigned long long const& taskId,
                                                     AsyncTaskType const& asyncTaskType)
    : taskId_(taskId), asyncTaskType_(asyncTaskType) {}
GetAsyncTaskResultRequest::~GetAsyncTaskResultRequest() = default;

RepairBitcodesRequest::RepairBitcodesRequest(bool const& asynchronous)
    : asynchronous_(asynchronous) {}
RepairBitcodesRequest::RepairBitcodesRequest(RepairBitcodesRequest const&) = default;
RepairBitcodesRequest::~RepairBitcodesRequest() = default;

RemovePluginsRequest::RemovePluginsRequest(std::vector<std::string> const& segmenterTypes,
                                           std::vector<std::string> const& featureTypes,
                                           std::vector<std::string> const& bitcodeMapperTypes,
                                           std::vector<std::string> const& taggerTypes)
    : segmenterTypes_(segmenterTypes),
      featureTypes_(featureTypes),
      bitcodeMapperTypes_(bitcodeMapperTypes),
      taggerTypes_(taggerTypes) {}
RemovePluginsRequest::~RemovePluginsRequest() = default;

UpdateTaggerRequest::UpdateTaggerRequest(std::string const& taggerType) : taggerType_(taggerType) {}
UpdateTaggerRequest::~UpdateTaggerRequest() = default;

GetNumberOfImagesRequiringBitcodeRepairRequest::~GetNumberOfImagesRequiringBitcodeRepairRequest() =
    default;

}  // namespace qor::tessiv::engine::messages
