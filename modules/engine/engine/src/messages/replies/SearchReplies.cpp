// Replies of retrieval, face search, distance limits, clustering, thumbnails
// and duplicate search.

#include <utility>

#include "qor/tessiv/engine/messages/replies/DistanceLimitReply.hpp"
#include "qor/tessiv/engine/messages/replies/DuplicateImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImageClusteringReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/SimilarFacesImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/ThumbnailsReply.hpp"

namespace qor::tessiv::engine::messages {

ImagesReply::ImagesReply(ImageResults const& overallList) : overallList_(overallList) {}
ImagesReply::~ImagesReply() = default;

// The adders fill the existing section, also an empty one that a reader
// created, so that references handed out earlier stay valid.
void ImagesReply::addSpecificFeatureList(std::string const& featureType, ImageResults const& list) {
  specificFeatureLists_.edit().try_emplace(featureType, list);
}

void ImagesReply::addThumbnail(Thumbnail const& thumbnail) {
  thumbnails_.edit().push_back(thumbnail);
}

void ImagesReply::addCustomId(std::pair<std::string, unsigned long long> const& customId) {
  customIds_.edit().insert(customId);
}

SimilarFacesImagesReply::SimilarFacesImagesReply(Results const& overallResultList)
    : hasOverallResultList_(true), overallResultList_(overallResultList) {}
SimilarFacesImagesReply::SimilarFacesImagesReply(
    RegisteredImageResultLists const& registeredImageRegisteredRegionResultLists,
    RegisteredImageResultLists const& registeredImageUnregisteredRegionResultLists,
    UnregisteredImageResultLists const& unregisteredImageUnregisteredRegionResultLists)
    : hasOverallResultList_(false),
      registeredImageRegisteredRegionResultLists_(registeredImageRegisteredRegionResultLists),
      registeredImageUnregisteredRegionResultLists_(registeredImageUnregisteredRegionResultLists),
      unregisteredImageUnregisteredRegionResultLists_(
          unregisteredImageUnregisteredRegionResultLists) {}
SimilarFacesImagesReply::~SimilarFacesImagesReply() = default;

void SimilarFacesImagesReply::setThumbnails(std::vector<Thumbnail> const& thumbnails) {
  thumbnails_ = thumbnails;
}

void SimilarFacesImagesReply::setThumbnails(std::vector<Thumbnail>&& thumbnails) noexcept {
  thumbnails_ = std::move(thumbnails);
}

void SimilarFacesImagesReply::setCustomIds(CustomIds const& customIds) { customIds_ = customIds; }

void SimilarFacesImagesReply::setCustomIds(CustomIds&& customIds) noexcept {
  customIds_ = std::move(customIds);
}

DistanceLimitReply::DistanceLimitReply(float const& distanceLimit,
                                       float const& distanceLimitNormalized)
    : distanceLimit_(distanceLimit), distanceLimitNormalized_(distanceLimitNormalized) {}
DistanceLimitReply::~DistanceLimitReply() = default;

ImageClusteringReply::ImageClusteringReply(ClustersFileUri const& clustersFileUri)
    : clustersFileUri_(clustersFileUri) {}
ImageClusteringReply::ImageClusteringReply(ClustersCustomId const& clustersCustomId)
    : clustersCustomId_(clustersCustomId) {}
ImageClusteringReply::ImageClusteringReply(ClustersFileUri const& clustersFileUri,
                                           ClustersCustomId const& clustersCustomId)
    : clustersFileUri_(clustersFileUri), clustersCustomId_(clustersCustomId) {}
ImageClusteringReply::~ImageClusteringReply() = default;

void ImageClusteringReply::setClusters(ClustersFileUri const& clustersFileUri) {
  clustersFileUri_ = clustersFileUri;
}

void ImageClusteringReply::setClusters(ClustersCustomId const& clustersCustomId) {
  clustersCustomId_ = clustersCustomId;
}

ThumbnailsReply::ThumbnailsReply(std::deque<Thumbnail> const& thumbnails)
    : thumbnails_(thumbnails) {}
ThumbnailsReply::~ThumbnailsReply() = default;

DuplicateImagesReply::DuplicateImagesReply(Clusters&& duplicateClusters, StatusById&& imageErrors)
    : duplicateClusters_(std::move(duplicateClusters)), imageErrors_(std::move(imageErrors)) {}
DuplicateImagesReply::~DuplicateImagesReply() = default;

}  // namespace qor::tessiv::engine::messages
