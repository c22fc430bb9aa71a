#pragma once

// Results about annotations: the annotations of photos, of custom ids, the
// list of all annotations, the engine information and recommended tags. The
// conventions are in ApiResults.hpp.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/api/results/StatusResult.hpp"

namespace qor::tessiv::api {

// (annotation name, tagger name, confidence)
using TagTriple = std::tuple<std::string, std::string, float>;
// (annotation name, number of images)
using AnnotationStatistics = std::vector<std::tuple<std::string, unsigned long long>>;

// getAnnotations: per file URI and region id, the distinct annotation names
// (first occurrence order) and every tagging result.
struct AnnotationsResult {
  using LocalizedAnnotations =
      std::map<std::string, std::unordered_map<unsigned long long, std::vector<std::string>>>;
  using LocalizedTaggingResults =
      std::map<std::string, std::unordered_map<unsigned long long, std::vector<TagTriple>>>;

  explicit AnnotationsResult(StatusResult const& status);
  AnnotationsResult(LocalizedAnnotations&& localizedAnnotations,
                    LocalizedTaggingResults&& localizedTaggingResults);

  StatusResult status;
  LocalizedAnnotations localizedAnnotations;
  LocalizedTaggingResults localizedTaggingResults;
};

// getAnnotationsByCustomIds: custom id -> annotation names.
struct AnnotationsByCustomIdsResult {
  using Annotations = std::unordered_map<unsigned long long, std::vector<std::string>>;

  explicit AnnotationsByCustomIdsResult(StatusResult const& status);
  explicit AnnotationsByCustomIdsResult(Annotations const& annotations);

  StatusResult status;
  Annotations annotations;
};

// getAnnotationList.
struct AnnotationListResult {
  explicit AnnotationListResult(StatusResult const& status);
  explicit AnnotationListResult(AnnotationStatistics const& annotationStatistics);

  StatusResult status;
  AnnotationStatistics annotationStatistics;
};

// getTessivInfo: the number of registered images and the annotation list.
struct TessivInfoResult {
  explicit TessivInfoResult(StatusResult const& status);
  TessivInfoResult(unsigned long long imageCount, AnnotationStatistics const& annotationStatistics);

  StatusResult status;
  unsigned long long imageCount = 0;
  AnnotationStatistics annotationStatistics;
};

// getRecommendedTags: per image key and tagger name, one entry per region
// (segmenter name, region, region id, the region's tags); and per image key
// all its recommended tags.
struct RecommendedTagsResult {
  using RegionTags =
      std::tuple<std::string, std::shared_ptr<ImageRegion>, long long, std::vector<TagTriple>>;
  using ByTagger = std::unordered_map<std::string, std::vector<RegionTags>>;
  using RecommendedTags = std::map<std::string, ByTagger>;
  using RecommendedTagsPerImage = std::map<std::string, std::vector<TagTriple>>;

  explicit RecommendedTagsResult(StatusResult const& status);
  RecommendedTagsResult(RecommendedTags&& recommendedTags,
                        RecommendedTagsPerImage&& recommendedTagsPerImage);

  StatusResult status;
  RecommendedTags recommendedTags;
  RecommendedTagsPerImage recommendedTagsPerImage;
};

}  // namespace qor::tessiv::api
