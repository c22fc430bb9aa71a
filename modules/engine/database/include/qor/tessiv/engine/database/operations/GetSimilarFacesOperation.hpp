#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The face regions closest to a query face.
class GetSimilarFacesOperation : public DatabaseOperation {
 public:
  GetSimilarFacesOperation(std::vector<float> const& exampleRegionFeatureData,
                           std::string const& segmenterName, std::string const& featureName,
                           std::string const& distanceMeasure, float distanceLimit,
                           unsigned int limit, bool oneResultPerImage,
                           unsigned int minFaceRegionsCount,
                           std::shared_ptr<AnnotationTerm> const& regionAnnotations,
                           std::shared_ptr<AnnotationTerm> const& annotations,
                           std::deque<unsigned long long> const& restrictionCustomIds)
      : exampleRegionFeatureData_(exampleRegionFeatureData),
        segmenterName_(segmenterName),
        featureName_(featureName),
        distanceMeasure_(distanceMeasure),
        distanceLimit_(distanceLimit),
        limit_(limit),
        oneResultPerImage_(oneResultPerImage),
        minFaceRegionsCount_(minFaceRegionsCount),
        regionAnnotations_(regionAnnotations),
        annotations_(annotations),
        restrictionCustomIds_(restrictionCustomIds) {}

  DEFINE_VISITABLE()

  std::vector<float> const& exampleRegionFeatureData() const { return exampleRegionFeatureData_; }
  std::string const& segmenterName() const { return segmenterName_; }
  std::string const& featureName() const { return featureName_; }
  std::string const& distanceMeasure() const { return distanceMeasure_; }
  float distanceLimit() const { return distanceLimit_; }
  unsigned int limit() const { return limit_; }
  // Only the nearest face of each photo.
  bool oneResultPerImage() const { return oneResultPerImage_; }
  // The fewest face regions a photo must have.
  unsigned int minFaceRegionsCount() const { return minFaceRegionsCount_; }
  // Expression on the face regions' annotations.
  std::shared_ptr<AnnotationTerm> const& regionAnnotations() const { return regionAnnotations_; }
  // Expression on the photos' annotations.
  std::shared_ptr<AnnotationTerm> const& annotations() const { return annotations_; }
  std::deque<unsigned long long> const& restrictionCustomIds() const {
    return restrictionCustomIds_;
  }

 private:
  std::vector<float> exampleRegionFeatureData_;
  std::string segmenterName_;
  std::string featureName_;
  std::string distanceMeasure_;
  float distanceLimit_ = 0;
  unsigned int limit_ = 0;
  bool oneResultPerImage_ = false;
  unsigned int minFaceRegionsCount_ = 0;
  std::shared_ptr<AnnotationTerm> regionAnnotations_;
  std::shared_ptr<AnnotationTerm> annotations_;
  std::deque<unsigned long long> restrictionCustomIds_;
};

}  // namespace qor::tessiv::engine::database::operations
