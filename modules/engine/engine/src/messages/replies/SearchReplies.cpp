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

ImagesReply::~ImagesReply() = default;

// The adders fill the existing section, also an empty one that a reader
// created, so that references handed out earlier stay valid.
void ImagesReply::addSpecificFeatureList(std::string const& featureType, ImageResults const& list) {
  // try_emplace leaves an existing list for the same feature type untouched, so a second add with
  // an already used type is ignored rather than overwriting the first.
  specificFeatureLists_.edit().try_emplace(featureType, list);
}

void ImagesReply::addThumbnail(Thumbnail const& thumbnail) {
  // Thumbnails are appended in call order, with no check for duplicates.
  thumbnails_.edit().push_back(thumbnail);
}

void ImagesReply::addCustomId(std::pair<std::string, unsigned long long> const& customId) {
  customIds_.edit().insert(customId);
}

// Delegates with the flag true and the three per-image lists empty. The next constructor does the
// opposite, so the flag tells a reader which of the two forms the reply carries.
SimilarFacesImagesReply::SimilarFacesImagesReply(Results const& overallResultList)
    : SimilarFacesImagesReply(/*hasOverallResultList=*/true, overallResultList, {}, {}, {}) {}
SimilarFacesImagesReply::SimilarFacesImagesReply(
    RegisteredImageResultLists const& registeredImageRegisteredRegionResultLists,
    RegisteredImageResultLists const& registeredImageUnregisteredRegionResultLists,
    UnregisteredImageResultLists const& unregisteredImageUnregisteredRegionResultLists)
    : SimilarFacesImagesReply(/*hasOverallResultList=*/false, {},
                              registeredImageRegisteredRegionResultLists,
                              registeredImageUnregisteredRegionResultLists,
                              unregisteredImageUnregisteredRegionResultLists) {}
SimilarFacesImagesReply::~SimilarFacesImagesReply() = default;
DistanceLimitReply::~DistanceLimitReply() = default;

// Each constructor stores clusters through setClusters, and the argument type chooses the
// overload: clusters keyed by file URI or by custom id.
ImageClusteringReply::ImageClusteringReply(ClustersFileUri const& clustersFileUri) {
  setClusters(clustersFileUri);
}
ImageClusteringReply::ImageClusteringReply(ClustersCustomId const& clustersCustomId) {
  setClusters(clustersCustomId);
}
ImageClusteringReply::ImageClusteringReply(ClustersFileUri const& clustersFileUri,
                                           ClustersCustomId const& clustersCustomId) {
  // The combined form stores both keyings, the file URI one first.
  setClusters(clustersFileUri);
  setClusters(clustersCustomId);
}
ImageClusteringReply::~ImageClusteringReply() = default;
ThumbnailsReply::~ThumbnailsReply() = default;
DuplicateImagesReply::~DuplicateImagesReply() = default;

}  // namespace qor::tessiv::engine::messages
