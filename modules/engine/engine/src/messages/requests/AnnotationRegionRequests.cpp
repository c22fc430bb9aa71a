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

// The photos are stored by the ImageListMessage base.
GetAnnotationsRequest::GetAnnotationsRequest(std::vector<RegisteredImage> const& registeredImages)
    : ImageListMessage(registeredImages) {}
GetAnnotationsRequest::~GetAnnotationsRequest() = default;
GetAnnotationsByCustomIdsRequest::~GetAnnotationsByCustomIdsRequest() = default;
GetAnnotationListRequest::~GetAnnotationListRequest() = default;

// Same pattern as GetAnnotationsRequest: the photo list goes straight to the ImageListMessage
// base.
GetAnnotationsWithConfidencesRequest::GetAnnotationsWithConfidencesRequest(
    std::vector<RegisteredImage> const& registeredImages)
    : ImageListMessage(registeredImages) {}
GetAnnotationsWithConfidencesRequest::~GetAnnotationsWithConfidencesRequest() = default;

// Whole-photo form: the region list is passed empty and the segmenter type is kept.
AddAnnotationsRequest::AddAnnotationsRequest(std::vector<RegisteredImage> const& registeredImages,
                                             Annotations const& annotations,
                                             std::string const& segmenterType)
    : AddAnnotationsRequest(registeredImages, {}, annotations, segmenterType) {}
// Region form: the photo list is passed empty, and the segmenter type is an empty string because
// no segmenter type is taken here.
AddAnnotationsRequest::AddAnnotationsRequest(ImageRegions const& registeredImageRegions,
                                             Annotations const& annotations)
    : AddAnnotationsRequest({}, registeredImageRegions, annotations, std::string()) {}
AddAnnotationsRequest::~AddAnnotationsRequest() = default;
ConfirmAnnotationsRequest::~ConfirmAnnotationsRequest() = default;

// Mirrors AddAnnotationsRequest: each constructor fills one target list and passes an empty one
// for the other.
RemoveAnnotationRelationsRequest::RemoveAnnotationRelationsRequest(
    std::vector<RegisteredImage> const& registeredImages,
    std::vector<std::string> const& annotations, std::vector<std::string> const& taggerTypes)
    : RemoveAnnotationRelationsRequest(registeredImages, {}, annotations, taggerTypes) {}
RemoveAnnotationRelationsRequest::RemoveAnnotationRelationsRequest(
    ImageRegions const& registeredImageRegions, std::vector<std::string> const& annotations,
    std::vector<std::string> const& taggerTypes)
    : RemoveAnnotationRelationsRequest({}, registeredImageRegions, annotations, taggerTypes) {}
RemoveAnnotationRelationsRequest::~RemoveAnnotationRelationsRequest() = default;
RenameCustomAnnotationRequest::~RenameCustomAnnotationRequest() = default;
RemoveAnnotationsRequest::~RemoveAnnotationsRequest() = default;

// Delegates to the two-argument constructor first, so the tagger types are set only after the
// photos and mode are stored.
GetRecommendedTagsRequest::GetRecommendedTagsRequest(ExampleImageList&& imagesToTag,
                                                     RecommendedTagsMode const& mode,
                                                     std::string const& taggerType)
    : GetRecommendedTagsRequest(std::move(imagesToTag), mode) {
  // setTaggerTypes gets a one-element list, so an empty taggerType still yields one entry, the
  // empty name.
  setTaggerTypes({taggerType});
}
GetRecommendedTagsRequest::~GetRecommendedTagsRequest() = default;

unsigned int GetRecommendedTagsRequest::minimumPreviewSquarePixel() const noexcept {
  hasMinimumPreviewSquarePixel_ = true;
  return minimumPreviewSquarePixel_;
}

// Storing a value also marks it as set, so the default is no longer used.
void GetRecommendedTagsRequest::setMinimumPreviewSquarePixel(
    unsigned int minimumPreviewSquarePixel) noexcept {
  minimumPreviewSquarePixel_ = minimumPreviewSquarePixel;
  hasMinimumPreviewSquarePixel_ = true;
}

namespace detail {

RegionFilterRequest::~RegionFilterRequest() = default;

// Appends through edit() in call order; the same annotation added twice is kept twice.
void RegionFilterRequest::addAnnotation(std::string&& annotation) {
  annotations_.edit().push_back(std::move(annotation));
}

// Same append rule for segmenter types: call order is kept and there is no duplicate check.
void RegionFilterRequest::addSegmenterTypes(std::string&& segmenterType) {
  segmenterTypes_.edit().push_back(std::move(segmenterType));
}

// The region type is taken by rvalue but pushed as a copy.
void RegionFilterRequest::addRegionType(algorithms::segmentation::RegionType&& regionType) {
  regionTypes_.edit().push_back(regionType);
}

}  // namespace detail

// The copying and moving overloads both forward to RegionFilterRequest; the moving one leaves the
// caller's vector moved-from.
GetRegionsRequest::GetRegionsRequest(std::vector<RegisteredImage> const& registeredImages)
    : RegionFilterRequest(registeredImages) {}
GetRegionsRequest::GetRegionsRequest(std::vector<RegisteredImage>&& registeredImages)
    : RegionFilterRequest(std::move(registeredImages)) {}
GetRegionsRequest::~GetRegionsRequest() = default;

// Same two overloads as GetRegionsRequest, sharing the RegionFilterRequest filters.
GetRegionsIdsRequest::GetRegionsIdsRequest(std::vector<RegisteredImage> const& registeredImages)
    : RegionFilterRequest(registeredImages) {}
GetRegionsIdsRequest::GetRegionsIdsRequest(std::vector<RegisteredImage>&& registeredImages)
    : RegionFilterRequest(std::move(registeredImages)) {}
GetRegionsIdsRequest::~GetRegionsIdsRequest() = default;
GetRegionsByIdsRequest::~GetRegionsByIdsRequest() = default;
CalculateRegionsRequest::~CalculateRegionsRequest() = default;

// Without a photo to analyse, an empty string is passed for it.
AddRegionRequest::AddRegionRequest(RegisteredImage const& registeredImage, Region region)
    : AddRegionRequest(registeredImage, std::move(region), std::string()) {}
// imageToAnalyze comes before the region here but last in the delegated constructor, so callers
// and the delegation use different argument orders.
AddRegionRequest::AddRegionRequest(RegisteredImage const& registeredImage,
                                   std::string const& imageToAnalyze, Region region)
    : AddRegionRequest(registeredImage, std::move(region), imageToAnalyze) {}
// The remaining destructors are defaulted like the others and destroy only members and bases.
AddRegionRequest::~AddRegionRequest() = default;
RemoveFaceRegionsRequest::~RemoveFaceRegionsRequest() = default;
RotateRegionsForImagesRequest::~RotateRegionsForImagesRequest() = default;
GetDescriptorsRequest::~GetDescriptorsRequest() = default;
GetEntireImageRegionIdRequest::~GetEntireImageRegionIdRequest() = default;

}  // namespace qor::tessiv::engine::messages
