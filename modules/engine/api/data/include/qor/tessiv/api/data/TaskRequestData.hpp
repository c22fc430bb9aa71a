#pragma once

// Request data of the duplicate search (six variants of one small class
// family), duplicate filtering by file content, automatic culling, sorting,
// the asynchronous tasks and the maintenance functions. Plain records with
// the conventions of ImageRequestData.hpp.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qor::tessiv::api {

// A member of a duplicate group: (custom id, similarity value, from the
// source set, from the destination set), the shape of the duplicate-search
// result, so a result can be handed back for refinement or filtering.
using DuplicateGroup = std::vector<std::tuple<unsigned long long, double, bool, bool>>;
using DuplicateClusters = std::vector<DuplicateGroup>;
// custom id -> capture time in seconds
using CaptureTimes = std::unordered_map<unsigned long long, std::int64_t>;
// custom id -> file URI of the photo's thumbnail
using ThumbnailFileUris = std::unordered_map<unsigned long long, std::string>;

// The variant of a duplicate search; the parser refuses values of 6 and more.
enum class FindDuplicateImagesDataType : std::uint32_t {
  FAST_WITH_BITCODES = 0,
  WITH_DESCRIPTORS = 1,
  REFINE_WITH_SSIM = 2,
  FAST_WITH_SSIM = 3,
  FAST_WITH_DESCRIPTORS = 4,
  ACCURATE = 5,
};

// The base of the duplicate-search family, the only polymorphic request
// data: the caller passes a variant by reference and the parser casts it to
// the class its type names. Either `searchImages` (searched among each other;
// empty: all photos) or the two sets compared with each other are filled.
class FindDuplicateImagesData {
 public:
  using CustomIds = std::vector<unsigned long long>;

  FindDuplicateImagesData(FindDuplicateImagesDataType type, CustomIds const& searchImages,
                          unsigned int numThreads);
  FindDuplicateImagesData(FindDuplicateImagesDataType type, CustomIds const& sourceImages,
                          CustomIds const& destinationImages, unsigned int numThreads);
  FindDuplicateImagesData(FindDuplicateImagesData const&) = default;
  FindDuplicateImagesData(FindDuplicateImagesData&&) = default;
  FindDuplicateImagesData& operator=(FindDuplicateImagesData const&) = default;
  FindDuplicateImagesData& operator=(FindDuplicateImagesData&&) = default;
  virtual ~FindDuplicateImagesData();

  FindDuplicateImagesDataType getType() const { return type; }

  FindDuplicateImagesDataType type;
  CustomIds searchImages;
  CustomIds sourceImages;
  CustomIds destinationImages;
  // Worker threads the engine may use for the search.
  unsigned int numThreads;
};

// Groups by compact binary codes only.
class FindDuplicateImagesFastWithBitcodesData : public FindDuplicateImagesData {
 public:
  FindDuplicateImagesFastWithBitcodesData(std::string const& bitcodeFeatureType,
                                          unsigned int numberOfBitsToUse,
                                          CustomIds const& searchImages,
                                          CaptureTimes const& timestamps, unsigned int numThreads);
  FindDuplicateImagesFastWithBitcodesData(std::string const& bitcodeFeatureType,
                                          unsigned int numberOfBitsToUse,
                                          CustomIds const& sourceImages,
                                          CustomIds const& destinationImages,
                                          CaptureTimes const& timestamps, unsigned int numThreads);

  std::string bitcodeFeatureType;
  unsigned int numberOfBitsToUse;
  CaptureTimes timestamps;
};

// Groups by descriptors.
class FindDuplicateImagesWithDescriptorsData : public FindDuplicateImagesData {
 public:
  FindDuplicateImagesWithDescriptorsData(std::string const& bitcodeFeatureType,
                                         unsigned int bitcodeDistanceLimit,
                                         CustomIds const& searchImages,
                                         CaptureTimes const& timestamps, unsigned int numThreads);
  FindDuplicateImagesWithDescriptorsData(std::string const& bitcodeFeatureType,
                                         unsigned int bitcodeDistanceLimit,
                                         CustomIds const& sourceImages,
                                         CustomIds const& destinationImages,
                                         CaptureTimes const& timestamps, unsigned int numThreads);

  std::string bitcodeFeatureType;  // the feature type searched
  unsigned int bitcodeDistanceLimit;
  CaptureTimes timestamps;
};

// Given groups split by the structural similarity of thumbnails; all three
// image lists stay empty.
class RefineDuplicatesWithSsimData : public FindDuplicateImagesData {
 public:
  RefineDuplicatesWithSsimData(DuplicateClusters const& clusters, float ssimDistanceLimit,
                               ThumbnailFileUris const& thumbnailsForSsim, unsigned int numThreads);

  DuplicateClusters clusters;
  float ssimDistanceLimit;
  ThumbnailFileUris thumbnailsForSsim;
};

class FindDuplicateImagesFastWithSsimData : public FindDuplicateImagesData {
 public:
  FindDuplicateImagesFastWithSsimData(std::string const& bitcodeFeatureType,
                                      unsigned int numberOfBitsToUse, float ssimDistanceLimit,
                                      CustomIds const& searchImages,
                                      ThumbnailFileUris const& thumbnailsForSsim,
                                      CaptureTimes const& timestamps, unsigned int numThreads);
  FindDuplicateImagesFastWithSsimData(std::string const& bitcodeFeatureType,
                                      unsigned int numberOfBitsToUse, float ssimDistanceLimit,
                                      CustomIds const& sourceImages,
                                      CustomIds const& destinationImages,
                                      ThumbnailFileUris const& thumbnailsForSsim,
                                      CaptureTimes const& timestamps, unsigned int numThreads);

  std::string bitcodeFeatureType;
  unsigned int numberOfBitsToUse;
  float ssimDistanceLimit;
  ThumbnailFileUris thumbnailsForSsim;
  CaptureTimes timestamps;
};

class FindDuplicateImagesFastWithDescriptorsData : public FindDuplicateImagesData {
 public:
  FindDuplicateImagesFastWithDescriptorsData(
      std::string const& bitcodeFeatureType, std::string const& descriptorFeatureType,
      unsigned int numberOfBitsToUse, float descriptorDistanceLimit, CustomIds const& searchImages,
      CaptureTimes const& timestamps, unsigned int numThreads);
  FindDuplicateImagesFastWithDescriptorsData(
      std::string const& bitcodeFeatureType, std::string const& descriptorFeatureType,
      unsigned int numberOfBitsToUse, float descriptorDistanceLimit, CustomIds const& sourceImages,
      CustomIds const& destinationImages, CaptureTimes const& timestamps, unsigned int numThreads);

  std::string bitcodeFeatureType;
  std::string descriptorFeatureType;
  unsigned int numberOfBitsToUse;
  float descriptorDistanceLimit;
  CaptureTimes timestamps;
};

class FindDuplicateImagesAccurateData : public FindDuplicateImagesData {
 public:
  FindDuplicateImagesAccurateData(std::string const& bitcodeFeatureType,
                                  unsigned int bitcodeDistanceLimit, float ssimDistanceLimit,
                                  CustomIds const& searchImages,
                                  ThumbnailFileUris const& thumbnailsForSsim,
                                  CaptureTimes const& timestamps, unsigned int numThreads);
  FindDuplicateImagesAccurateData(std::string const& bitcodeFeatureType,
                                  unsigned int bitcodeDistanceLimit, float ssimDistanceLimit,
                                  CustomIds const& sourceImages, CustomIds const& destinationImages,
                                  ThumbnailFileUris const& thumbnailsForSsim,
                                  CaptureTimes const& timestamps, unsigned int numThreads);

  std::string bitcodeFeatureType;  // the feature type searched
  unsigned int bitcodeDistanceLimit;
  float ssimDistanceLimit;
  ThumbnailFileUris thumbnailsForSsim;
  CaptureTimes timestamps;
};

// Duplicate groups narrowed by the digests of the photos' files; every photo
// of the groups needs a file URI.
struct FilterDuplicateImagesByFileHashesData {
  using FileUrisByCustomId = std::unordered_map<unsigned long long, std::string>;

  FilterDuplicateImagesByFileHashesData(DuplicateClusters const& clusters,
                                        FileUrisByCustomId const& fileUris);

  DuplicateClusters clusters;
  FileUrisByCustomId fileUris;
};

struct GetAsyncTaskStatusData {
  explicit GetAsyncTaskStatusData(unsigned long long const& taskId);

  unsigned long long taskId;
};

struct GetAsyncTaskResultData {
  explicit GetAsyncTaskResultData(unsigned long long const& taskId);

  unsigned long long taskId;
};

struct CancelAsyncTaskData {
  explicit CancelAsyncTaskData(unsigned long long const& taskId);

  unsigned long long taskId;
};

struct BackupDatabaseData {
  explicit BackupDatabaseData(std::string const& destinationPath);

  std::string destinationPath;  // where the copy of the database is written
};

struct AddUpdateStepData {
  explicit AddUpdateStepData(std::string const& updateStepIdentifier);

  std::string updateStepIdentifier;  // the marker of a finished update step
};

// The plug-ins whose stored results are removed.
struct RemovePluginsData {
  RemovePluginsData(std::vector<std::string> const& segmenterTypes,
                    std::vector<std::string> const& featureTypes,
                    std::vector<std::string> const& bitcodeMapperTypes,
                    std::vector<std::string> const& taggerTypes);

  std::vector<std::string> segmenterTypes;
  std::vector<std::string> featureTypes;
  std::vector<std::string> bitcodeMapperTypes;
  std::vector<std::string> taggerTypes;
};

struct ImageSortingData {
  // custom id -> the region id compared
  using Regions = std::unordered_map<unsigned long long, unsigned long long>;

  ImageSortingData(std::vector<unsigned long long> const& registeredImageCustomIds,
                   Regions const& regions, std::vector<std::string> const& annotations);

  std::vector<unsigned long long> registeredImageCustomIds;
  Regions regions;
  std::vector<std::string> annotations;
};

// A tagger's stored data brought up to date; with an old name, renamed.
struct UpdateTaggerData {
  explicit UpdateTaggerData(std::string const& taggerType);

  void setOldName(std::string const& oldName) { this->oldName = oldName; }

  std::string taggerType;
  std::string oldName;
};

// Hash of a (file URI, region id) pair: the string hash of the URI combined
// with the region id by exclusive or, as the engine's own hash of the pair.
struct FileUriRegionIdPairHash {
  std::size_t operator()(std::pair<std::string, unsigned long long> const& pair) const noexcept {
    return std::hash<std::string>{}(pair.first) ^ std::hash<unsigned long long>{}(pair.second);
  }
};

// The photos kept per scene of a culling. Both quotas may be set here; the
// culling handler requires exactly one.
struct PerformAutoCullingData {
  using FileUriRegionId = std::pair<std::string, unsigned long long>;
  // collections of scenes, each scene a set of file URIs
  using InputCollections = std::vector<std::vector<std::unordered_set<std::string>>>;
  using InputCollectionsWithRegions =
      std::vector<std::unordered_set<FileUriRegionId, FileUriRegionIdPairHash>>;
  // (annotation, confidence)
  using Tags = std::vector<std::pair<std::string, float>>;
  using Annotations = std::unordered_map<std::string, Tags>;
  using AnnotationsWithRegions = std::unordered_map<FileUriRegionId, Tags, FileUriRegionIdPairHash>;

  PerformAutoCullingData(InputCollections const& inputCollections,
                         InputCollectionsWithRegions const& inputCollectionsWithRegions,
                         Annotations const& annotations,
                         AnnotationsWithRegions const& annotationsWithRegions, bool getCustomIds,
                         bool cullRemainingScenesWithoutFaces);

  // Each stores its value and marks it set.
  void setNumImagesPerScene(unsigned long long numImagesPerScene) {
    this->numImagesPerScene = numImagesPerScene;
    hasNumImagesPerScene = true;
  }
  void setPercentageOfImagesPerScene(float percentageOfImagesPerScene) {
    this->percentageOfImagesPerScene = percentageOfImagesPerScene;
    hasPercentageOfImagesPerScene = true;
  }

  InputCollections inputCollections;
  InputCollectionsWithRegions inputCollectionsWithRegions;
  Annotations annotations;
  AnnotationsWithRegions annotationsWithRegions;
  bool getCustomIds;
  unsigned long long numImagesPerScene = 0;
  bool hasNumImagesPerScene = false;
  float percentageOfImagesPerScene = 0.0f;
  bool hasPercentageOfImagesPerScene = false;
  bool cullRemainingScenesWithoutFaces;
};

}  // namespace qor::tessiv::api
