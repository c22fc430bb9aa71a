#pragma once

// Results of searches and clustering: ranked photo lists, face matches,
// distance limits and clusters. The conventions are in ApiResults.hpp.

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "qor/tessiv/api/results/ImageResults.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"

namespace qor::tessiv::api {

// getImages, getSimilarImages, getImagesByTextDescription,
// performAutoCulling, sortImages. resultLists holds under "overallList" the
// overall ranking (present also when empty) and under each feature type that
// feature's ranking, as (file URI, similarity value).
struct ImagesResult {
  using Ranking = std::vector<std::pair<std::string, double>>;
  using ResultLists = std::map<std::string, Ranking>;

  explicit ImagesResult(StatusResult const& status);
  ImagesResult(ResultLists&& resultLists, ThumbnailsByFileUri&& thumbnails,
               CustomIdsByFileUri&& customIds);

  StatusResult status;
  ResultLists resultLists;
  ThumbnailsByFileUri thumbnails;
  CustomIdsByFileUri customIds;
};

// getSimilarFaces. Exactly one shape is filled: the overall list; or the
// lists per example face keyed (file URI, region id); or, when the
// registered examples are named by custom id, keyed (custom id, region id).
// unregisteredImageResultLists, keyed (file URI, region index), goes with
// either keyed shape.
struct SimilarFacesImagesResult {
  // (file URI, similarity value, ids of the matching regions of that photo)
  using FaceMatch = std::tuple<std::string, double, std::vector<unsigned long long>>;
  using FaceMatches = std::vector<FaceMatch>;
  using ByFileUri = std::map<std::pair<std::string, unsigned long long>, FaceMatches>;
  using ByCustomId = std::map<std::pair<unsigned long long, unsigned long long>, FaceMatches>;

  explicit SimilarFacesImagesResult(StatusResult const& status);
  SimilarFacesImagesResult(FaceMatches&& overallResultList, ThumbnailsByFileUri&& thumbnails,
                           CustomIdsByFileUri&& customIds);
  SimilarFacesImagesResult(ByFileUri&& registeredImageResultLists,
                           ByFileUri&& unregisteredImageResultLists,
                           ThumbnailsByFileUri&& thumbnails, CustomIdsByFileUri&& customIds);
  SimilarFacesImagesResult(ByCustomId&& registeredImageResultListsCustomId,
                           ByFileUri&& unregisteredImageResultLists,
                           ThumbnailsByFileUri&& thumbnails, CustomIdsByFileUri&& customIds);

  StatusResult status;
  FaceMatches overallResultList;
  ByFileUri registeredImageResultLists;
  ByCustomId registeredImageResultListsCustomId;
  ByFileUri unregisteredImageResultLists;
  ThumbnailsByFileUri thumbnails;
  CustomIdsByFileUri customIds;
};

// getDistanceLimit, convertDistanceLimit.
struct DistanceLimitResult {
  explicit DistanceLimitResult(StatusResult const& status);
  DistanceLimitResult(float distanceLimit, float distanceLimitNormalized);

  StatusResult status;
  float distanceLimit = 0.0F;
  float distanceLimitNormalized = 0.0F;
};

// clusterImages: clusters of (file URI, region id) or of (custom id, region
// id); the form not given stays empty.
struct ImageClusteringResult {
  using ClustersFileUri = std::vector<std::vector<std::pair<std::string, unsigned long long>>>;
  using ClustersCustomId =
      std::vector<std::vector<std::pair<unsigned long long, unsigned long long>>>;

  explicit ImageClusteringResult(StatusResult const& status);
  explicit ImageClusteringResult(ClustersFileUri const& clustersFileUri);
  explicit ImageClusteringResult(ClustersCustomId const& clustersCustomId);
  ImageClusteringResult(ClustersFileUri const& clustersFileUri,
                        ClustersCustomId const& clustersCustomId);

  StatusResult status;
  ClustersFileUri clustersFileUri;
  ClustersCustomId clustersCustomId;
};

// clusterGPS, clusterTimestamps: clusters of custom ids, largest first.
struct ClusteringResult {
  using Clusters = std::vector<std::vector<unsigned long long>>;

  explicit ClusteringResult(StatusResult const& status);
  explicit ClusteringResult(Clusters const& clusters);

  StatusResult status;
  Clusters clusters;
};

}  // namespace qor::tessiv::api
