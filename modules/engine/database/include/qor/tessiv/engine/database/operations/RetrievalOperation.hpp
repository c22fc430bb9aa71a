#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The photos whose stored descriptors lie closest to a query descriptor.
class RetrievalOperation : public DatabaseOperation {
 public:
  RetrievalOperation(std::vector<float> const& featureData, std::string const& featureName,
                     std::string const& distanceMeasure, float distanceLimit,
                     unsigned long long regionId, bool getCountOnly, unsigned int limit,
                     bool withThumbnails, std::string const& withFeatureDataOfName,
                     std::shared_ptr<AnnotationTerm> const& annotations,
                     std::deque<unsigned long long> const& restrictionCustomIds)
      : featureData_(featureData),
        featureName_(featureName),
        distanceMeasure_(distanceMeasure),
        distanceLimit_(distanceLimit),
        regionId_(regionId),
        getCountOnly_(getCountOnly),
        limit_(limit),
        withThumbnails_(withThumbnails),
        withFeatureDataOfName_(withFeatureDataOfName),
        annotations_(annotations),
        restrictionCustomIds_(restrictionCustomIds) {}

  DEFINE_VISITABLE()

  std::vector<float> const& featureData() const { return featureData_; }
  std::string const& featureName() const { return featureName_; }
  // Name of the SQL distance function.
  std::string const& distanceMeasure() const { return distanceMeasure_; }
  // Farther results are dropped; negative: none is.
  float distanceLimit() const { return distanceLimit_; }
  // Only descriptors of this region id take part.
  unsigned long long regionId() const { return regionId_; }
  bool getCountOnly() const { return getCountOnly_; }
  unsigned int limit() const { return limit_; }
  bool withThumbnails() const { return withThumbnails_; }
  // When not empty, each result carries this extractor's descriptor.
  std::string const& withFeatureDataOfName() const { return withFeatureDataOfName_; }
  // May be empty.
  std::shared_ptr<AnnotationTerm> const& annotations() const { return annotations_; }
  // Empty: no restriction.
  std::deque<unsigned long long> const& restrictionCustomIds() const {
    return restrictionCustomIds_;
  }

 private:
  std::vector<float> featureData_;
  std::string featureName_;
  std::string distanceMeasure_;
  float distanceLimit_ = 0;
  unsigned long long regionId_ = 0;
  bool getCountOnly_ = false;
  unsigned int limit_ = 0;
  bool withThumbnails_ = false;
  std::string withFeatureDataOfName_;
  std::shared_ptr<AnnotationTerm> annotations_;
  std::deque<unsigned long long> restrictionCustomIds_;
};

}  // namespace qor::tessiv::engine::database::operations
