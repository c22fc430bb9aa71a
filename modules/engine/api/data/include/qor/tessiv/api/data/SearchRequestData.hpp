#pragma once

// Request data of the searches (by keywords, by similar photos, by text
// prompt, by similar faces), the distance limits, descriptors, recommended
// tags and the three clusterings. Plain records with the conventions of
// ImageRequestData.hpp. A keyword expression (`annotations`) may be null: no
// keyword restriction. A `searchImages` or `restrictionCustomIds` list
// restricts a search to those custom ids; empty means all photos.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/tessiv/api/data/AnnotationTerm.hpp"
#include "qor/tessiv/api/data/ApiTypes.hpp"

namespace qor::tessiv::api {

using Keywords = std::shared_ptr<AnnotationTerm>;
using EncodedImagesByFileUri = std::unordered_map<std::string, std::vector<unsigned char>>;
// feature type -> distance limit
using DistanceLimits = std::map<std::string, float>;

// Keyword search: shared by GetImagesData and GetImagesCountData.
struct GetImagesDataBase {
  GetImagesDataBase(Keywords const& annotations,
                    std::vector<unsigned long long> const& searchImages);
  explicit GetImagesDataBase(std::vector<unsigned long long> const& searchImages);

  Keywords annotations;
  std::vector<unsigned long long> searchImages;
};

struct GetImagesData : GetImagesDataBase {
  GetImagesData(unsigned int quantity, bool getThumbnail, bool getCustomId, bool randomize,
                Keywords const& annotations, std::vector<unsigned long long> const& searchImages);
  GetImagesData(unsigned int quantity, bool getThumbnail, bool getCustomId, bool randomize,
                std::vector<unsigned long long> const& searchImages);

  void setInvertSortOrder(bool invertSortOrder) { this->invertSortOrder = invertSortOrder; }
  void setUseReSort(bool useReSort) { this->useReSort = useReSort; }

  unsigned int quantity;  // the most photos to return
  bool getThumbnail;
  bool getCustomId;
  bool randomize;
  bool invertSortOrder = false;
  // Let the engine re-sort the best matches.
  bool useReSort = true;
};

struct GetImagesCountData : GetImagesDataBase {
  GetImagesCountData(Keywords const& annotations,
                     std::vector<unsigned long long> const& searchImages);
};

// Similar-photo search: shared by GetSimilarImagesData and
// GetSimilarImagesCountData. The examples are photos by file URI (registered,
// and unregistered ones optionally with their encoded bytes), registered
// photos by custom id, or one descriptor of one feature type; each
// constructor leaves the fields of the other ways empty.
struct GetSimilarImagesDataBase {
  GetSimilarImagesDataBase(bool useBitcodes, std::string const& segmenterType,
                           std::vector<std::string> const& registeredImageFileUris,
                           std::vector<std::string> const& unregisteredImageFileUris,
                           EncodedImagesByFileUri const& unregisteredImageData,
                           Keywords const& annotations,
                           std::vector<std::string> const& featureTypes,
                           DistanceLimits const& distanceLimits,
                           std::vector<unsigned long long> const& searchImages);
  GetSimilarImagesDataBase(bool useBitcodes, std::string const& segmenterType,
                           std::vector<unsigned long long> const& registeredImageCustomIds,
                           Keywords const& annotations,
                           std::vector<std::string> const& featureTypes,
                           DistanceLimits const& distanceLimits,
                           std::vector<unsigned long long> const& searchImages);
  // featureTypes becomes {featureType}, distanceLimits {featureType: distanceLimit}.
  GetSimilarImagesDataBase(bool useBitcodes, std::string const& segmenterType,
                           std::string const& featureType, std::vector<float> const& featureData,
                           Keywords const& annotations, float distanceLimit,
                           std::vector<unsigned long long> const& searchImages);

  bool useBitcodes;
  std::string segmenterType;
  std::vector<std::string> registeredImageFileUris;
  std::vector<unsigned long long> registeredImageCustomIds;
  std::vector<std::string> unregisteredImageFileUris;
  // A URI without an entry is loaded from its file.
  EncodedImagesByFileUri unregisteredImageData;
  std::vector<float> featureData;
  Keywords annotations;
  std::vector<std::string> featureTypes;
  DistanceLimits distanceLimits;
  std::vector<unsigned long long> searchImages;
};

// The base constructors, each preceded by limit, getThumbnail, useBitcodes
// and getCustomId.
struct GetSimilarImagesData : GetSimilarImagesDataBase {
  GetSimilarImagesData(unsigned int limit, bool getThumbnail, bool useBitcodes, bool getCustomId,
                       std::string const& segmenterType,
                       std::vector<std::string> const& registeredImageFileUris,
                       std::vector<std::string> const& unregisteredImageFileUris,
                       EncodedImagesByFileUri const& unregisteredImageData,
                       Keywords const& annotations, std::vector<std::string> const& featureTypes,
                       DistanceLimits const& distanceLimits,
                       std::vector<unsigned long long> const& searchImages);
  GetSimilarImagesData(unsigned int limit, bool getThumbnail, bool useBitcodes, bool getCustomId,
                       std::string const& segmenterType,
                       std::vector<unsigned long long> const& registeredImageCustomIds,
                       Keywords const& annotations, std::vector<std::string> const& featureTypes,
                       DistanceLimits const& distanceLimits,
                       std::vector<unsigned long long> const& searchImages);
  GetSimilarImagesData(unsigned int limit, bool getThumbnail, bool useBitcodes, bool getCustomId,
                       std::string const& segmenterType, std::string const& featureType,
                       std::vector<float> const& featureData, Keywords const& annotations,
                       float distanceLimit, std::vector<unsigned long long> const& searchImages);

  unsigned int limit;  // the most photos to return
  bool getThumbnail;
  bool getCustomId;
};

// Counts over one feature type and limit.
struct GetSimilarImagesCountData : GetSimilarImagesDataBase {
  GetSimilarImagesCountData(bool useBitcodes, std::string const& segmenterType,
                            std::string const& featureType, std::vector<float> const& featureData,
                            Keywords const& annotations, float distanceLimit,
                            std::vector<unsigned long long> const& searchImages);
  GetSimilarImagesCountData(bool useBitcodes, std::string const& segmenterType,
                            std::vector<std::string> const& registeredImageFileUris,
                            std::vector<std::string> const& unregisteredImageFileUris,
                            EncodedImagesByFileUri const& unregisteredImageData,
                            Keywords const& annotations, std::string const& featureType,
                            float distanceLimit,
                            std::vector<unsigned long long> const& searchImages);
  GetSimilarImagesCountData(bool useBitcodes, std::string const& segmenterType,
                            std::vector<unsigned long long> const& registeredImageCustomIds,
                            Keywords const& annotations, std::string const& featureType,
                            float distanceLimit,
                            std::vector<unsigned long long> const& searchImages);
};

struct GetImagesByTextDescriptionData {
  GetImagesByTextDescriptionData(std::string const& text, std::string const& featureType,
                                 unsigned int limit, bool useBitcodes, bool getCustomId,
                                 Keywords const& annotations, float distanceLimit,
                                 std::vector<unsigned long long> const& searchImages);

  std::string text;         // the prompt
  std::string featureType;  // whose descriptors the prompt is compared with
  unsigned int limit;
  bool useBitcodes;
  bool getCustomId;
  Keywords annotations;
  float distanceLimit;
  std::vector<unsigned long long> searchImages;
};

// How several example faces combine; the similar-faces search gives the
// values their meaning and refuses others.
enum class SimilarFacesConjunction : std::uint32_t {
  AND = 0,
  OR = 1,
};

// Example faces are stored regions (by region id) of registered photos, or
// regions the caller gives (under a key of its choice) for registered or
// unregistered photos.
struct GetSimilarFacesData {
  // region key -> region
  using Regions = std::map<unsigned long long, std::shared_ptr<ImageRegion>>;
  using RegionsByFileUri = std::map<std::string, Regions>;
  using RegionIdsByFileUri = std::map<std::string, std::vector<unsigned long long>>;
  using RegionIdsByCustomId = std::map<unsigned long long, std::vector<unsigned long long>>;

  // Registered photos by file URI, with stored and given regions.
  GetSimilarFacesData(unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction,
                      bool getThumbnail, bool getCustomId, std::string const& segmenterType,
                      std::string const& featureType,
                      std::vector<std::string> const& registeredImageFileUris,
                      RegionIdsByFileUri const& registeredImageRegionsByFileUri,
                      RegionsByFileUri const& unregisteredRegions,
                      bool preprocessUnregisteredRegions, Keywords const& regionAnnotations,
                      Keywords const& annotations,
                      std::vector<unsigned long long> const& restrictionCustomIds);
  // Registered photos by custom id, with stored regions.
  GetSimilarFacesData(unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction,
                      bool getThumbnail, bool getCustomId, std::string const& segmenterType,
                      std::string const& featureType,
                      std::vector<unsigned long long> const& registeredImageCustomIds,
                      RegionIdsByCustomId const& registeredImageRegionsByCustomId,
                      Keywords const& regionAnnotations, Keywords const& annotations,
                      std::vector<unsigned long long> const& restrictionCustomIds);
  // Unregistered photos with given regions.
  GetSimilarFacesData(unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction,
                      bool getThumbnail, bool getCustomId, std::string const& segmenterType,
                      std::string const& featureType,
                      std::vector<std::string> const& unregisteredImageFileUris,
                      RegionsByFileUri const& unregisteredRegions,
                      bool preprocessUnregisteredRegions, Keywords const& regionAnnotations,
                      Keywords const& annotations,
                      std::vector<unsigned long long> const& restrictionCustomIds);
  // Registered photos by file URI and unregistered photos.
  GetSimilarFacesData(unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction,
                      bool getThumbnail, bool getCustomId, std::string const& segmenterType,
                      std::string const& featureType,
                      std::vector<std::string> const& registeredImageFileUris,
                      std::vector<std::string> const& unregisteredImageFileUris,
                      RegionIdsByFileUri const& registeredImageRegionsByFileUri,
                      RegionsByFileUri const& unregisteredRegions,
                      bool preprocessUnregisteredRegions, Keywords const& regionAnnotations,
                      Keywords const& annotations,
                      std::vector<unsigned long long> const& restrictionCustomIds);
  // Registered photos by custom id and unregistered photos.
  GetSimilarFacesData(unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction,
                      bool getThumbnail, bool getCustomId, std::string const& segmenterType,
                      std::string const& featureType,
                      std::vector<unsigned long long> const& registeredImageCustomIds,
                      std::vector<std::string> const& unregisteredImageFileUris,
                      RegionIdsByCustomId const& registeredImageRegionsByCustomId,
                      RegionsByFileUri const& unregisteredRegions,
                      bool preprocessUnregisteredRegions, Keywords const& regionAnnotations,
                      Keywords const& annotations,
                      std::vector<unsigned long long> const& restrictionCustomIds);

  unsigned int limit;  // the most faces to return
  float distanceLimit;
  SimilarFacesConjunction conjunction;
  bool getThumbnail;
  bool getCustomId;
  std::string segmenterType;
  std::string featureType;
  std::vector<std::string> registeredImageFileUris;
  std::vector<unsigned long long> registeredImageCustomIds;
  std::vector<std::string> unregisteredImageFileUris;
  RegionIdsByFileUri registeredImageRegionsByFileUri;
  RegionIdsByCustomId registeredImageRegionsByCustomId;
  // Given regions per file URI of a registered or unregistered photo.
  RegionsByFileUri unregisteredRegions;
  bool preprocessUnregisteredRegions = false;
  // Restriction on the found regions' annotations.
  Keywords regionAnnotations;
  // Restriction on the found photos' annotations.
  Keywords annotations;
  std::vector<unsigned long long> restrictionCustomIds;

 private:
  // Every field; the public constructors leave theirs out.
  struct Examples {
    std::vector<std::string> registeredImageFileUris{};
    std::vector<unsigned long long> registeredImageCustomIds{};
    std::vector<std::string> unregisteredImageFileUris{};
    RegionIdsByFileUri registeredImageRegionsByFileUri{};
    RegionIdsByCustomId registeredImageRegionsByCustomId{};
    RegionsByFileUri unregisteredRegions{};
    bool preprocessUnregisteredRegions = false;
  };
  GetSimilarFacesData(unsigned int limit, float distanceLimit, SimilarFacesConjunction conjunction,
                      bool getThumbnail, bool getCustomId, std::string const& segmenterType,
                      std::string const& featureType, Examples&& examples,
                      Keywords const& regionAnnotations, Keywords const& annotations,
                      std::vector<unsigned long long> const& restrictionCustomIds);
};

// The levels of a feature's thresholds file; the parser refuses other values.
enum class DistanceLimitLevel : std::uint32_t {
  LOOSE = 1,
  DEFAULT = 2,
  RESTRICTIVE = 3,
};

// Which limits of a feature's thresholds file apply; the parser refuses other
// values. Clustering limits exist for descriptors only.
enum class DistanceLimitApplication : std::uint32_t {
  RETRIEVAL = 0,
  TEXT_RETRIEVAL = 1,
  IMAGE_CLUSTERING = 2,
};

// The constructor takes withBitcodes before the application, unlike the
// field order.
struct GetDistanceLimitData {
  GetDistanceLimitData(std::string const& featureType, DistanceLimitLevel distanceLimitLevel,
                       bool withBitcodes, DistanceLimitApplication distanceLimitApplication);

  std::string featureType;
  DistanceLimitLevel distanceLimitLevel;
  DistanceLimitApplication distanceLimitApplication;
  bool withBitcodes;
};

// The constructor takes withBitcodes before the application, unlike the
// field order.
struct ConvertDistanceLimitData {
  ConvertDistanceLimitData(float value, bool toNormalized, std::string const& featureType,
                           bool withBitcodes, DistanceLimitApplication distanceLimitApplication);

  float value;
  // Raw distance to the normalised scale, else back.
  bool toNormalized;
  std::string featureType;
  DistanceLimitApplication distanceLimitApplication;
  bool withBitcodes;
};

struct GetDescriptorsData {
  GetDescriptorsData() = default;

  void setRegisteredImageFileUris(std::vector<std::string> const& fileUris) {
    registeredImageFileUris = fileUris;
  }
  void setUnregisteredImageFileUris(std::vector<std::string> const& fileUris) {
    unregisteredImageFileUris = fileUris;
  }
  void setFeatureTypes(std::vector<std::string> const& featureTypes) {
    this->featureTypes = featureTypes;
  }

  std::vector<std::string> registeredImageFileUris;
  std::vector<std::string> unregisteredImageFileUris;
  std::vector<std::string> featureTypes;
};

// What recommended tags are calculated, read and stored; modes 1 to 3 need
// the database, and unregistered photos only CALCULATE. The parser refuses
// other values.
enum class RecommendedTagsMode : std::uint32_t {
  CALCULATE = 0,                    // run the taggers, store nothing
  CALCULATE_AND_STORE = 1,          // run the taggers and store their tags
  READ_OR_CALCULATE_AND_STORE = 2,  // read stored tags, run and store what is missing
  READ = 3,                         // read stored tags only
};

struct GetRecommendedTagsData {
  GetRecommendedTagsData(std::vector<std::string> const& registeredImageFileUris,
                         std::vector<std::string> const& unregisteredImageFileUris,
                         RecommendedTagsMode mode, std::vector<std::string> const& taggerTypes);

  // Replaces the map.
  void setFileUrisToAnalyze(std::map<std::string, std::string> const& fileUrisToAnalyze) {
    this->fileUrisToAnalyze = fileUrisToAnalyze;
  }
  void setImageProperties(std::string const& fileUri, ImageProperties const& properties) {
    imageProperties.insert_or_assign(fileUri, properties);
  }
  void setImageRegion(std::string const& fileUri, std::shared_ptr<ImageRegion> const& region) {
    imageRegions.insert_or_assign(fileUri, region);
  }
  void setImageData(std::string const& fileUri, std::vector<unsigned char> const& bytes) {
    imageData.insert_or_assign(fileUri, bytes);
  }
  void setMinimumPreviewSquarePixel(unsigned int minimumPreviewSquarePixel) {
    this->minimumPreviewSquarePixel = minimumPreviewSquarePixel;
  }

  std::vector<std::string> registeredImageFileUris;
  std::vector<std::string> unregisteredImageFileUris;
  RecommendedTagsMode mode;
  std::vector<std::string> taggerTypes;
  // Per registered file URI, the file analysed in its place.
  std::map<std::string, std::string> fileUrisToAnalyze;
  std::map<std::string, ImageProperties> imageProperties;
  // Set on the photo handed to the taggers.
  std::map<std::string, std::shared_ptr<ImageRegion>> imageRegions;
  std::map<std::string, std::vector<unsigned char>> imageData;
  // 0: not set.
  unsigned int minimumPreviewSquarePixel = 0;
};

// Photos clustered by content: by file URI, by custom id, or all registered
// photos.
struct ImageClusteringData {
  using Timestamps = std::unordered_map<std::string, std::int64_t>;
  using AssignmentsByFileUri = std::unordered_map<std::string, std::int32_t>;
  using AssignmentsByCustomId = std::unordered_map<unsigned long long, std::int32_t>;

  // getCustomId false.
  ImageClusteringData(std::vector<std::string> const& fileUris, std::string const& segmenterType,
                      std::string const& featureType, Timestamps const& timestamps,
                      AssignmentsByFileUri const& userDefinedClusterAssignmentsFileUri,
                      float userDefinedThreshold, unsigned int numIterations,
                      bool removeDuplicates);
  ImageClusteringData(std::vector<unsigned long long> const& customIds,
                      std::string const& segmenterType, std::string const& featureType,
                      bool getCustomId,
                      AssignmentsByCustomId const& userDefinedClusterAssignmentsCustomId,
                      float userDefinedThreshold, unsigned int numIterations,
                      bool removeDuplicates);
  ImageClusteringData(std::string const& segmenterType, std::string const& featureType,
                      bool getCustomId, float userDefinedThreshold, unsigned int numIterations,
                      bool removeDuplicates);

  std::vector<std::string> fileUris;
  std::vector<unsigned long long> customIds;
  std::string segmenterType;
  std::string featureType;
  bool getCustomId = false;
  // Capture time per file URI.
  Timestamps timestamps;
  AssignmentsByFileUri userDefinedClusterAssignmentsFileUri;
  AssignmentsByCustomId userDefinedClusterAssignmentsCustomId;
  float userDefinedThreshold;
  unsigned int numIterations;
  bool removeDuplicates;
};

struct GPSClusteringData {
  // custom id -> (latitude, longitude) as text
  using Coordinates = std::unordered_map<unsigned long long, std::pair<std::string, std::string>>;

  GPSClusteringData(Coordinates const& gpsCoordinates, float distanceThreshold,
                    unsigned int numIterations);

  Coordinates gpsCoordinates;
  float distanceThreshold;  // metres
  unsigned int numIterations;
};

// 0 clusters capture times by the gaps between them; any other value finds
// important moments with the threshold as window.
enum class TimestampClusteringMethod : std::uint32_t {
  CLUSTER_BY_TIMESTAMP = 0,
  IMPORTANT_MOMENTS = 1,
};

struct TimestampClusteringData {
  // custom id -> capture time in seconds
  using Timestamps = std::unordered_map<unsigned long long, std::int64_t>;

  TimestampClusteringData(Timestamps const& timestamps, float threshold,
                          TimestampClusteringMethod method);

  Timestamps timestamps;
  float threshold;  // seconds
  TimestampClusteringMethod method;
};

}  // namespace qor::tessiv::api
