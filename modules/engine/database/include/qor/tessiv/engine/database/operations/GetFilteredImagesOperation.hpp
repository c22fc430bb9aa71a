#pragma once

#include <deque>
#include <memory>
#include <string>

#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The photos matching an annotation expression, scored by confidence, or
// their count.
class GetFilteredImagesOperation : public DatabaseOperation {
 public:
  GetFilteredImagesOperation(std::shared_ptr<AnnotationTerm> const& annotations, bool getCountOnly,
                             unsigned int quantity, bool randomize, bool invertSortOrder,
                             bool withThumbnails, std::string const& withFeatureData,
                             std::deque<unsigned long long> const& restrictionCustomIds)
      : annotations_(annotations),
        getCountOnly_(getCountOnly),
        quantity_(quantity),
        randomize_(randomize),
        invertSortOrder_(invertSortOrder),
        withThumbnails_(withThumbnails),
        withFeatureData_(withFeatureData),
        restrictionCustomIds_(restrictionCustomIds) {}

  DEFINE_VISITABLE()

  std::shared_ptr<AnnotationTerm> const& annotations() const { return annotations_; }
  bool getCountOnly() const { return getCountOnly_; }
  // The largest number of results.
  unsigned int quantity() const { return quantity_; }
  // A random pick instead of the best-scored.
  bool randomize() const { return randomize_; }
  // Lowest score first.
  bool invertSortOrder() const { return invertSortOrder_; }
  bool withThumbnails() const { return withThumbnails_; }
  // A feature name; when not empty each result carries that descriptor.
  std::string const& withFeatureData() const { return withFeatureData_; }
  std::deque<unsigned long long> const& restrictionCustomIds() const {
    return restrictionCustomIds_;
  }

 private:
  std::shared_ptr<AnnotationTerm> annotations_;
  bool getCountOnly_ = false;
  unsigned int quantity_ = 0;
  bool randomize_ = false;
  bool invertSortOrder_ = false;
  bool withThumbnails_ = false;
  std::string withFeatureData_;
  std::deque<unsigned long long> restrictionCustomIds_;
};

}  // namespace qor::tessiv::engine::database::operations
