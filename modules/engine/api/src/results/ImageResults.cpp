/*
 * Constructors of the image-level results: per-image status maps, update outcomes, lookups,
 * thumbnails, registration states and descriptors. Each type pairs a constructor from one
 * StatusResult, for a failed call, with one from its payload. The two status-map results also
 * derive hasErrors from the maps they receive, through _anyFailed.
 */
#include "qor/tessiv/api/results/ImageResults.hpp"

#include <utility>

namespace qor::tessiv::api {

namespace {

// True when some status in either map is not 0; the file-URI map first.
template <class ByFileUri, class ByCustomId>
bool _anyFailed(ByFileUri const& byFileUri, ByCustomId const& byCustomId) {
  // Stops at the first non-success entry. With byFileUri holding a.jpg at success and b.jpg
  // failed, it returns true at b.jpg without reading byCustomId; two empty maps give false.
  for (auto const& [key, status] : byFileUri) {
    if (status.statusCode != error_handling::SUCCESS) return true;
  }
  for (auto const& [key, status] : byCustomId) {
    if (status.statusCode != error_handling::SUCCESS) return true;
  }
  return false;
}

}  // namespace

// The composer's status conversion, statusOf, and its failure path in _allOrNothing both build API
// statuses through this constructor, with the code and the description unchanged.
StatusResult::StatusResult(error_handling::StatusCodes statusCode, std::string const& description)
    : statusCode(statusCode), description(description) {}

ImagesStatusResult::ImagesStatusResult(StatusResult const& status) : status(status) {}
// The arguments of _anyFailed name the parameters, not the members, so hasErrors is right only
// while it is declared before imagesStatus and imagesStatusCustomId. Members are initialized in
// declaration order, and a parameter that has already been moved from would read as empty.
ImagesStatusResult::ImagesStatusResult(StatusByFileUri&& imagesStatus,
                                       StatusByCustomId&& imagesStatusCustomId)
    : hasErrors(_anyFailed(imagesStatus, imagesStatusCustomId)),
      imagesStatus(std::move(imagesStatus)),
      imagesStatusCustomId(std::move(imagesStatusCustomId)) {}

UpdateImagesResult::UpdateImagesResult(StatusResult const& status) : status(status) {}
// hasErrors looks only at the two status maps; the face-region maps take no part, so an entry with
// success status and no face regions leaves hasErrors false.
UpdateImagesResult::UpdateImagesResult(StatusByFileUri&& imagesStatus,
                                       StatusByCustomId&& imagesStatusCustomId,
                                       FaceRegionsByFileUri&& imagesFaceRegionsMap,
                                       FaceRegionsByCustomId&& imagesFaceRegionsMapCustomId)
    : hasErrors(_anyFailed(imagesStatus, imagesStatusCustomId)),
      imagesStatus(std::move(imagesStatus)),
      imagesStatusCustomId(std::move(imagesStatusCustomId)),
      imagesFaceRegionsMap(std::move(imagesFaceRegionsMap)),
      imagesFaceRegionsMapCustomId(std::move(imagesFaceRegionsMapCustomId)) {}

ErrorImagesResult::ErrorImagesResult(StatusResult const& status) : status(status) {}
ErrorImagesResult::ErrorImagesResult(ErrorImages&& errorImages)
    : errorImages(std::move(errorImages)) {}

FileUrisByIdsResult::FileUrisByIdsResult(StatusResult const& status) : status(status) {}
FileUrisByIdsResult::FileUrisByIdsResult(FileUris const& fileUris) : fileUris(fileUris) {}

IdsByFileUrisResult::IdsByFileUrisResult(StatusResult const& status) : status(status) {}
IdsByFileUrisResult::IdsByFileUrisResult(Ids const& ids) : ids(ids) {}

ImagesInDirectoryResult::ImagesInDirectoryResult(StatusResult const& status) : status(status) {}
ImagesInDirectoryResult::ImagesInDirectoryResult(
    std::vector<std::string> const& registeredImageFileUris)
    : registeredImageFileUris(registeredImageFileUris) {}

RegisteredImagesResult::RegisteredImagesResult(StatusResult const& status) : status(status) {}
RegisteredImagesResult::RegisteredImagesResult(
    std::vector<std::string> const& registeredImageFileUris, CustomIdsByFileUri const& customIds)
    : registeredImageFileUris(registeredImageFileUris), customIds(customIds) {}

ThumbnailsResult::ThumbnailsResult(StatusResult const& status) : status(status) {}
ThumbnailsResult::ThumbnailsResult(ThumbnailsByFileUri&& thumbnails)
    : thumbnails(std::move(thumbnails)) {}

ImagesRegistrationStatusResult::ImagesRegistrationStatusResult(StatusResult const& status)
    : status(status) {}
ImagesRegistrationStatusResult::ImagesRegistrationStatusResult(
    AnalysisStatusByFileUri&& imagesAnalysisStatus, CustomIdsByFileUri&& customIds)
    : imagesAnalysisStatus(std::move(imagesAnalysisStatus)), customIds(std::move(customIds)) {}

DescriptorsResult::DescriptorsResult(StatusResult const& status) : status(status) {}
DescriptorsResult::DescriptorsResult(Registered&& registeredImageDescriptors,
                                     Unregistered&& unregisteredImageDescriptors)
    : registeredImageDescriptors(std::move(registeredImageDescriptors)),
      unregisteredImageDescriptors(std::move(unregisteredImageDescriptors)) {}

}  // namespace qor::tessiv::api
