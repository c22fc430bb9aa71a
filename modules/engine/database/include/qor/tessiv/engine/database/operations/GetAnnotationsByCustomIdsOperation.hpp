#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The annotations of photos by custom id, of some taggers only when
// taggerTypes is not empty.
class GetAnnotationsByCustomIdsOperation : public DatabaseOperation {
 public:
  GetAnnotationsByCustomIdsOperation(std::vector<unsigned long long> const& customIds,
                                     std::vector<std::string> const& taggerTypes)
      : customIds_(customIds), taggerTypes_(taggerTypes) {}

  DEFINE_VISITABLE()

  std::vector<unsigned long long> const& customIds() const { return customIds_; }
  std::vector<std::string> const& taggerTypes() const { return taggerTypes_; }

 private:
  std::vector<unsigned long long> customIds_;
  std::vector<std::string> taggerTypes_;
};

}  // namespace qor::tessiv::engine::database::operations
