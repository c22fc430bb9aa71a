#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The photos whose stored codes lie closest to a query code; c and q are the
// code length and the level width in bits that "matchHashes" takes.
class BitcodeRetrievalOperation : public DatabaseOperation {
 public:
  BitcodeRetrievalOperation(std::vector<char> const& bitcodeData, std::string const& bitcodeName,
                            std::string const& distanceMeasure, unsigned long long regionId,
                            bool getCountOnly, unsigned int limit, float distanceLimit,
                            bool withThumbnails, std::string const& withFeatureDataOfName,
                            unsigned int c, unsigned int q,
                            std::shared_ptr<AnnotationTerm> const& annotations,
                            std::deque<unsigned long long> const& restrictionCustomIds)
      : bitcodeData_(bitcodeData),
        bitcodeName_(bitcodeName),
        distanceMeasure_(distanceMeasure),
        regionId_(regionId),
        getCountOnly_(getCountOnly),
        limit_(limit),
        distanceLimit_(distanceLimit),
        withThumbnails_(withThumbnails),
        withFeatureDataOfName_(withFeatureDataOfName),
        c_(c),
        q_(q),
        annotations_(annotations),
        restrictionCustomIds_(restrictionCustomIds) {}

  DEFINE_VISITABLE()

  std::vector<char> const& bitcodeData() const { return bitcodeData_; }
  std::string const& bitcodeName() const { return bitcodeName_; }
  std::string const& distanceMeasure() const { return distanceMeasure_; }
  unsigned long long regionId() const { return regionId_; }
  bool getCountOnly() const { return getCountOnly_; }
  unsigned int limit() const { return limit_; }
  float distanceLimit() const { return distanceLimit_; }
  bool withThumbnails() const { return withThumbnails_; }
  std::string const& withFeatureDataOfName() const { return withFeatureDataOfName_; }
  unsigned int c() const { return c_; }
  unsigned int q() const { return q_; }
  std::shared_ptr<AnnotationTerm> const& annotations() const { return annotations_; }
  std::deque<unsigned long long> const& restrictionCustomIds() const {
    return restrictionCustomIds_;
  }

 private:
  std::vector<char> bitcodeData_;
  std::string bitcodeName_;
  std::string distanceMeasure_;
  unsigned long long regionId_ = 0;
  bool getCountOnly_ = false;
  unsigned int limit_ = 0;
  float distanceLimit_ = 0;
  bool withThumbnails_ = false;
  std::string withFeatureDataOfName_;
  unsigned int c_ = 0;
  unsigned int q_ = 0;
  std::shared_ptr<AnnotationTerm> annotations_;
  std::deque<unsigned long long> restrictionCustomIds_;
};

}  // namespace qor::tessiv::engine::database::operations
