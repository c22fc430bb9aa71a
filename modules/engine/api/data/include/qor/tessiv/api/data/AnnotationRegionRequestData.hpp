#pragma once

// Request data of the functions that read and change annotations and
// regions. Plain records with the conventions of ImageRequestData.hpp; a
// region of a stored photo is named by the photo (file URI or custom id) and
// its region id.

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "qor/tessiv/api/data/ApiTypes.hpp"

namespace qor::tessiv::api {

using FileUriRegionIds = std::vector<std::pair<std::string, unsigned long long>>;
using CustomIdRegionIds = std::vector<std::pair<unsigned long long, unsigned long long>>;

// Annotations added to whole photos (of one segmenter) or to stored regions.
// Each constructor fills one of the four ways of naming photos or regions.
struct AddAnnotationsData {
  // (annotation, the tagger it belongs to)
  using Annotations = std::vector<std::pair<std::string, std::string>>;

  AddAnnotationsData(std::vector<std::string> const& fileUris, Annotations const& annotations,
                     std::string const& segmenterType);
  AddAnnotationsData(std::vector<unsigned long long> const& customIds,
                     Annotations const& annotations, std::string const& segmenterType);
  // segmenterType stays empty.
  AddAnnotationsData(FileUriRegionIds const& fileUriRegionIds, Annotations const& annotations);
  AddAnnotationsData(CustomIdRegionIds const& customIdRegionIds, Annotations const& annotations);

  std::vector<std::string> fileUris;
  std::vector<unsigned long long> customIds;
  FileUriRegionIds fileUriRegionIds;
  CustomIdRegionIds customIdRegionIds;
  Annotations annotations;
  std::string segmenterType;
};

// Relations between annotations and photos or regions removed. The region
// forms take one tagger type, stored as the one-element taggerTypes.
struct RemoveAnnotationRelationsData {
  RemoveAnnotationRelationsData(std::vector<std::string> const& fileUris,
                                std::vector<std::string> const& annotations,
                                std::vector<std::string> const& taggerTypes);
  RemoveAnnotationRelationsData(std::vector<unsigned long long> const& customIds,
                                std::vector<std::string> const& annotations,
                                std::vector<std::string> const& taggerTypes);
  RemoveAnnotationRelationsData(FileUriRegionIds const& fileUriRegionIds,
                                std::vector<std::string> const& annotations,
                                std::string const& taggerType);
  RemoveAnnotationRelationsData(CustomIdRegionIds const& customIdRegionIds,
                                std::vector<std::string> const& annotations,
                                std::string const& taggerType);

  std::vector<std::string> fileUris;
  std::vector<unsigned long long> customIds;
  FileUriRegionIds fileUriRegionIds;
  CustomIdRegionIds customIdRegionIds;
  std::vector<std::string> annotations;
  std::vector<std::string> taggerTypes;
};

struct ConfirmAnnotationsData {
  ConfirmAnnotationsData(std::vector<std::string> const& fileUris,
                         std::vector<std::string> const& annotations,
                         std::string const& segmenterType);
  ConfirmAnnotationsData(std::vector<unsigned long long> const& customIds,
                         std::vector<std::string> const& annotations,
                         std::string const& segmenterType);

  std::vector<std::string> fileUris;
  std::vector<unsigned long long> customIds;
  std::vector<std::string> annotations;
  std::string segmenterType;
};

struct RenameCustomAnnotationData {
  RenameCustomAnnotationData(std::string const& annotation, std::string const& newName);

  std::string annotation;
  std::string newName;
};

// Annotations removed from the database altogether.
struct RemoveAnnotationsData {
  explicit RemoveAnnotationsData(std::vector<std::string> const& annotations);

  std::vector<std::string> annotations;
};

struct GetAnnotationsData {
  GetAnnotationsData(std::vector<std::string> const& fileUris,
                     std::vector<std::string> const& taggerTypes);

  std::vector<std::string> fileUris;
  // Empty: every tagger.
  std::vector<std::string> taggerTypes;
};

struct GetAnnotationsByCustomIdsData {
  GetAnnotationsByCustomIdsData(std::vector<unsigned long long> const& customIds,
                                std::vector<std::string> const& taggerTypes);

  std::vector<unsigned long long> customIds;
  // Empty: every tagger.
  std::vector<std::string> taggerTypes;
};

struct GetAnnotationListData {
  explicit GetAnnotationListData(std::string const& taggerType);

  std::string taggerType;
};

// One region added to a stored photo; with imageToAnalyze, the region is
// analysed on that file in place of the photo's own.
struct AddRegionData {
  AddRegionData(std::string const& fileUri, std::shared_ptr<ImageRegion> const& region,
                std::string const& segmenterType);
  AddRegionData(unsigned long long const& customId, std::shared_ptr<ImageRegion> const& region,
                std::string const& segmenterType);
  AddRegionData(std::string const& fileUri, std::string const& imageToAnalyze,
                std::shared_ptr<ImageRegion> const& region, std::string const& segmenterType);

  std::string fileUri;  // empty when customId names the photo
  unsigned long long customId = 0;
  std::shared_ptr<ImageRegion> region;
  std::string segmenterType;
  std::string imageToAnalyze;
};

struct RemoveFaceRegionsData {
  RemoveFaceRegionsData(std::string const& fileUri,
                        std::vector<unsigned long long> const& regionIds);
  RemoveFaceRegionsData(unsigned long long const& customId,
                        std::vector<unsigned long long> const& regionIds);

  std::string fileUri;  // empty when customId names the photo
  unsigned long long customId = 0;
  std::vector<unsigned long long> regionIds;
};

// Per stored photo whose regions are turned: (file URI, the orientation the
// regions refer to, the new orientation, the factor applied to widths on a
// quarter turn).
struct RotateRegionsForImagesData {
  using ImageRotationInfo = std::tuple<std::string, ExifOrientation, ExifOrientation, float>;

  explicit RotateRegionsForImagesData(std::vector<ImageRotationInfo> const& imageRotationInfos);

  std::vector<ImageRotationInfo> imageRotationInfos;
};

// The stored regions (or their ids) of photos, optionally only those with
// some annotations, of some segmenters or of some region kinds (empty: all).
// The photo constructors take one file URI, one custom id, or a list of
// either; the other list stays empty.
struct RegionQueryData {
  RegionQueryData(std::string const& fileUri, std::vector<std::string> const& annotations,
                  std::vector<std::string> const& segmenterTypes,
                  std::vector<RegionType> const& regionTypes);
  RegionQueryData(unsigned long long const& customId, std::vector<std::string> const& annotations,
                  std::vector<std::string> const& segmenterTypes,
                  std::vector<RegionType> const& regionTypes);
  RegionQueryData(std::vector<std::string> const& fileUris,
                  std::vector<std::string> const& annotations,
                  std::vector<std::string> const& segmenterTypes,
                  std::vector<RegionType> const& regionTypes);
  RegionQueryData(std::vector<unsigned long long> const& customIds,
                  std::vector<std::string> const& annotations,
                  std::vector<std::string> const& segmenterTypes,
                  std::vector<RegionType> const& regionTypes);

  std::vector<std::string> fileUris;
  std::vector<unsigned long long> customIds;
  std::vector<std::string> annotations;
  std::vector<std::string> segmenterTypes;
  std::vector<RegionType> regionTypes;
};

struct GetRegionsData : RegionQueryData {
  using RegionQueryData::RegionQueryData;
};

struct GetRegionsIdsData : RegionQueryData {
  using RegionQueryData::RegionQueryData;
};

struct GetRegionsByIdsData {
  explicit GetRegionsByIdsData(std::vector<unsigned long long> const& regionIds);

  std::vector<unsigned long long> regionIds;
};

// Regions of a photo that is not stored, computed and not saved.
struct CalculateRegionsData {
  CalculateRegionsData(std::string const& fileUri, std::vector<std::string> const& segmenterTypes);

  std::string fileUri;
  std::vector<std::string> segmenterTypes;
};

}  // namespace qor::tessiv::api
