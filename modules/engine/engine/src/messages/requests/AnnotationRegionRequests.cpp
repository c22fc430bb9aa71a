// Requests that read, add, confirm, rename and remove annotations, ask for
// recommended tags, read, compute, add, remove and turn regions, and compute
// descriptors.

#include <utility>

#include "qor/tessiv/engine/messages/requests/AddAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/AddRegionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CalculateRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConfirmAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationListRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsByCustomIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsWithConfidencesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDescriptorsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetEntireImageRegionIdRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationRelationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveFaceRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RenameCustomAnnotationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RotateRegionsForImagesRequest.hpp"

namespace qor::tessiv::engine::messages {

GetAnnotationsRequest::GetAnnotationsRequest(std::vector<RegisteredImage> const& registeredImages)
    : ImageListMessage(registeredImages) {}
GetAnnotationsRequest::~GetAnnotationsRequest() = default;

GetAnnotationsByCustomIdsRequest::GetAnnotationsByCustomIdsRequest(
    std::vector<unsigned long long> const& customIds)
    : customIds_(customIds) {}
GetAnnotationsByCustomIdsRequest::~GetAnnotationsByCustomIdsRequest() = default;

GetAnnotationListRequest::GetAnnotationListRequest(std::string const& taggerType)
    : taggerType_(taggerType) {}
GetAnnotationListRequest::~GetAnnotationListRequest() = default;

GetAnnotationsWithConfidencesRequest::GetAnnotationsWithConfidencesRequest(
    std::vector<RegisteredImage> const& registeredImages)
    : ImageListMessage(registeredImages) {}
GetAnnotationsWithConfidencesRequest::~GetAnnotationsWithConfidencesRequest() = default;

AddAnnotationsRequest::AddAnnotationsRequest(std::vector<RegisteredImage> const& registeredImages,
                                             Annotations const& annotations,
                                             std::string const& segmenterType)
    : registeredImages_(registeredImages),
      annotations_(annotations),
      segmenterType_(segmenterType) {}
AddAnnotationsRequest::AddAnnotationsRequest(ImageRegions const& registeredImageRegions,
                                             Annotations const& annotations)
    : registeredImageRegions_(registeredImageRegions), annotations_(annotations) {}
AddAnnotationsRequest::~AddAnnotationsRequest() = default;

ConfirmAnnotationsRequest::ConfirmAnnotationsRequest(
    std::vector<RegisteredImage> const& registeredImages,
    std::vector<std::string> const& annotations, std::string const& segmenterType)
    : registeredImages_(registeredImages),
      annotations_(annotations),
      segmenterType_(segmenterType) {}
ConfirmAnnotationsRequest::~ConfirmAnnotationsRequest() = default;

RemoveAnnotationRelationsRequest::RemoveAnnotationRelationsRequest(
    std::vector<RegisteredImage> const& registeredImages,
    std::vector<std::string> const& annotations, std::vector<std::string> const& taggerTypes)
    : registeredImages_(registeredImages), annotations_(annotations), taggerTypes_(taggerTypes) {}
RemoveAnnotationRelationsRequest::RemoveAnnotationRelationsRequest(
    ImageRegions const& registeredImageRegions, std::vector<std::string> const& annotations,
    std::vector<std::string> const& taggerTypes)
    : registeredImageRegions_(registeredImageRegions),
      annotations_(annotations),
      taggerTypes_(taggerTypes) {}
RemoveAnnotationRelationsRequest::~RemoveAnnotationRelationsRequest() = default;

RenameCustomAnnotationRequest::RenameCustomAnnotationRequest(std::string const& annotation,
                                                             std::string const& newName)
    : annotation_(annotation), newName_(newName) {}
RenameCustomAnnotationRequest::~RenameCustomAnnotationRequest() = default;

RemoveAnnotationsRequest::RemoveAnnotationsRequest(std::vector<std::string> const& annotations)
    : annotations_(annotations) {}
RemoveAnnotationsRequest::~RemoveAnnotationsRequest() = default;

GetRecommendedTagsRequest::GetRecommendedTagsRequest(ExampleImageList&& imagesToTag,
                                                     RecommendedTagsMode const& mode)
    : imagesToTag_(std::move(imagesToTag)), mode_(mode) {}
GetRecommendedTagsRequest::GetRecommendedTagsRequest(ExampleImageList&& imagesToTag,
                                                     RecommendedTagsMode const& mode,
                                                     std::string const& taggerType)
    : imagesToTag_(std::move(imagesToTag)), mode_(mode), taggerTypes_{taggerType} {}
GetRecommendedTagsRequest::~GetRecommendedTagsRequest() = default;

void GetRecommendedTagsRequest::setTaggerTypes(std::vector<std::string> const& taggerTypes) {
  taggerTypes_ = taggerTypes;
}

unsigned int GetRecommendedTagsRequest::minimumPreviewSquarePixel() const noexcept {
  hasMinimumPreviewSquarePixel_ = true;
  return minimumPreviewSquarePixel_;
}

void GetRecommendedTagsRequest::setMinimumPreviewSquarePixel(
    unsigned int minimumPreviewSquarePixel) noexcept {
  minimumPreviewSquarePixel_ = minimumPreviewSquarePixel;
  hasMinimumPreviewSquarePixel_ = true;
}

namespace detail {

RegionFilterRequest::RegionFilterRequest(std::vector<RegisteredImage> const& registeredImages)
    : registeredImages_(registeredImages) {}
RegionFilterRequest::RegionFilterRequest(std::vector<RegisteredImage>&& registeredImages)
    : registeredImages_(std::move(registeredImages)) {}
RegionFilterRequest::~RegionFilterRequest() = default;

void RegionFilterRequest::addAnnotation(std::string&& annotation) {
  annotations_.edit().push_back(std::move(annotation));
}

void RegionFilterRequest::addSegmenterTypes(std::string&& segmenterType) {
  segmenterTypes_.edit().push_back(std::move(segmenterType));
}

void RegionFilterRequest::addRegionType(algorithms::segmentation::RegionType&& regionType) {
  regionTypes_.edit().push_back(regionType);
}

}  // namespace detail

GetRegionsRequest::GetRegionsRequest(std::vector<RegisteredImage> const& registeredImages)
    : RegionFilterRequest(registeredImages) {}
GetRegionsRequest::GetRegionsRequest(std::vector<RegisteredImage>&& registeredImages)
    : RegionFilterRequest(std::move(registeredImages)) {}
GetRegionsRequest::~GetRegionsRequest() = default;

GetRegionsIdsRequest::GetRegionsIdsRequest(std::vector<RegisteredImage> const& registeredImages)
    : RegionFilterRequest(registeredImages) {}
GetRegionsIdsRequest::GetRegionsIdsRequest(std::vector<RegisteredImage>&& registeredImages)
    : RegionFilterRequest(std::move(registeredImages)) {}
GetRegionsIdsRequest::~GetRegionsIdsRequest() = default;

GetRegionsByIdsRequest::GetRegionsByIdsRequest(std::vector<unsigned long long> const& regionIds)
    : regionIds_(regionIds) {}
GetRegionsByIdsRequest::~GetRegionsByIdsRequest() = default;

CalculateRegionsRequest::CalculateRegionsRequest(UnregisteredImage&& unregisteredImage,
                                                 std::vector<std::string>&& segmenterTypes)
    : unregisteredImage_(std::move(unregisteredImage)),
      segmenterTypes_(std::move(segmenterTypes)) {}
CalculateRegionsRequest::~CalculateRegionsRequest() = default;

AddRegionRequest::AddRegionRequest(RegisteredImage const& registeredImage, Region region)
    : registeredImage_(registeredImage), region_(std::move(region)) {}
AddRegionRequest::AddRegionRequest(RegisteredImage const& registeredImage,
                                   std::string const& imageToAnalyze, Region region)
    : registeredImage_(registeredImage),
      region_(std::move(region)),
      imageToAnalyze_(imageToAnalyze) {}
AddRegionRequest::~AddRegionRequest() = default;

RemoveFaceRegionsRequest::RemoveFaceRegionsRequest(
    RegisteredImage const& registeredImage,
    std::vector<unsigned long long> const& registeredImageRegions)
    : registeredImage_(registeredImage), registeredImageRegions_(registeredImageRegions) {}
RemoveFaceRegionsRequest::~RemoveFaceRegionsRequest() = default;

RotateRegionsForImagesRequest::RotateRegionsForImagesRequest(
    std::vector<ImageRotationInfo> const& imageRotationInfos)
    : imageRotationInfos_(imageRotationInfos) {}
RotateRegionsForImagesRequest::~RotateRegionsForImagesRequest() = default;

GetDescriptorsRequest::GetDescriptorsRequest(ExampleImageList&& imagesToProcess)
    : imagesToProcess_(std::move(imagesToProcess)) {}
GetDescriptorsRequest::~GetDescriptorsRequest() = default;

void GetDescriptorsRequest::setFeatureTypes(std::vector<std::string> const& featureTypes) {
  featureTypes_ = featureTypes;
}

GetEntireImageRegionIdRequest::~GetEntireImageRegionIdRequest() = default;

}  // namespace qor::tessiv::engine::messages
