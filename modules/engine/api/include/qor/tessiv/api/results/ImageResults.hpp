#pragma once

// Results about registered photos: registration and update outcomes, error
// photos, file URIs and ids, folder listings, special statuses, thumbnails,
// analysis statuses and descriptors. The conventions are in ApiResults.hpp.

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"

namespace qor::tessiv::api {

// file URI -> custom id
using CustomIdsByFileUri = std::map<std::string, unsigned long long>;
// file URI -> encoded thumbnail bytes
using ThumbnailsByFileUri = std::map<std::string, std::vector<unsigned char>>;

// registerImages, completeImages. hasErrors: some photo's status is not 0
// (false on failure).
struct ImagesStatusResult {
  using StatusByFileUri = std::map<std::string, StatusResult>;
  using StatusByCustomId = std::map<unsigned long long, StatusResult>;

  explicit ImagesStatusResult(StatusResult const& status);
  ImagesStatusResult(StatusByFileUri&& imagesStatus, StatusByCustomId&& imagesStatusCustomId);

  StatusResult status;
  bool hasErrors = false;
  StatusByFileUri imagesStatus;
  StatusByCustomId imagesStatusCustomId;
};

// updateImages: the statuses as ImagesStatusResult, then per photo the new id
// of each previous face region (-1 where it has no counterpart).
struct UpdateImagesResult {
  using StatusByFileUri = ImagesStatusResult::StatusByFileUri;
  using StatusByCustomId = ImagesStatusResult::StatusByCustomId;
  // previous face region id -> new face region id, or -1
  using FaceRegionMapping = std::map<unsigned long long, long long>;
  using FaceRegionsByFileUri = std::map<std::string, FaceRegionMapping>;
  using FaceRegionsByCustomId = std::map<unsigned long long, FaceRegionMapping>;

  explicit UpdateImagesResult(StatusResult const& status);
  UpdateImagesResult(StatusByFileUri&& imagesStatus, StatusByCustomId&& imagesStatusCustomId,
                     FaceRegionsByFileUri&& imagesFaceRegionsMap,
                     FaceRegionsByCustomId&& imagesFaceRegionsMapCustomId);

  StatusResult status;
  bool hasErrors = false;
  StatusByFileUri imagesStatus;
  StatusByCustomId imagesStatusCustomId;
  FaceRegionsByFileUri imagesFaceRegionsMap;
  FaceRegionsByCustomId imagesFaceRegionsMapCustomId;
};

// getErrorImages: (file URI, custom id, error code) per photo.
struct ErrorImagesResult {
  using ErrorImages = std::vector<std::tuple<std::string, unsigned long long, ImageErrors>>;

  explicit ErrorImagesResult(StatusResult const& status);
  explicit ErrorImagesResult(ErrorImages&& errorImages);

  StatusResult status;
  ErrorImages errorImages;
};

// getFileUrisByIds: id -> file URI.
struct FileUrisByIdsResult {
  using FileUris = std::map<unsigned long long, std::string>;

  explicit FileUrisByIdsResult(StatusResult const& status);
  explicit FileUrisByIdsResult(FileUris const& fileUris);

  StatusResult status;
  FileUris fileUris;
};

// getIdsByFileUris: file URI -> id.
struct IdsByFileUrisResult {
  using Ids = std::map<std::string, unsigned long long>;

  explicit IdsByFileUrisResult(StatusResult const& status);
  explicit IdsByFileUrisResult(Ids const& ids);

  StatusResult status;
  Ids ids;
};

// getImagesInDirectory.
struct ImagesInDirectoryResult {
  explicit ImagesInDirectoryResult(StatusResult const& status);
  explicit ImagesInDirectoryResult(std::vector<std::string> const& registeredImageFileUris);

  StatusResult status;
  std::vector<std::string> registeredImageFileUris;
};

// getImagesWithSpecialStatus.
struct RegisteredImagesResult {
  explicit RegisteredImagesResult(StatusResult const& status);
  RegisteredImagesResult(std::vector<std::string> const& registeredImageFileUris,
                         CustomIdsByFileUri const& customIds);

  StatusResult status;
  std::vector<std::string> registeredImageFileUris;
  CustomIdsByFileUri customIds;
};

// getThumbnails.
struct ThumbnailsResult {
  explicit ThumbnailsResult(StatusResult const& status);
  explicit ThumbnailsResult(ThumbnailsByFileUri&& thumbnails);

  StatusResult status;
  ThumbnailsByFileUri thumbnails;
};

// getImagesRegistrationStatus.
struct ImagesRegistrationStatusResult {
  using AnalysisStatusByFileUri = std::map<std::string, AnalysisStatus>;

  explicit ImagesRegistrationStatusResult(StatusResult const& status);
  ImagesRegistrationStatusResult(AnalysisStatusByFileUri&& imagesAnalysisStatus,
                                 CustomIdsByFileUri&& customIds);

  StatusResult status;
  AnalysisStatusByFileUri imagesAnalysisStatus;
  CustomIdsByFileUri customIds;
};

// getDescriptors: per file URI, (feature type, descriptor per region) in the
// order the engine computed them; registered photos by stored region id,
// unregistered ones by local region index.
struct DescriptorsResult {
  using Descriptor = std::vector<float>;
  using Registered = std::map<
      std::string,
      std::vector<std::pair<std::string, std::unordered_map<unsigned long long, Descriptor>>>>;
  using Unregistered =
      std::map<std::string,
               std::vector<std::pair<std::string, std::unordered_map<int, Descriptor>>>>;

  explicit DescriptorsResult(StatusResult const& status);
  DescriptorsResult(Registered&& registeredImageDescriptors,
                    Unregistered&& unregisteredImageDescriptors);

  StatusResult status;
  Registered registeredImageDescriptors;
  Unregistered unregisteredImageDescriptors;
};

}  // namespace qor::tessiv::api
