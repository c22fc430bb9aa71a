#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether any of these extractors has a stored descriptor.
class CheckHasDescriptorsOperation : public DatabaseOperation {
 public:
  explicit CheckHasDescriptorsOperation(std::vector<std::string> const& featureTypes)
      : featureTypes_(featureTypes) {}

  DEFINE_VISITABLE()

  std::vector<std::string> const& featureTypes() const { return featureTypes_; }

 private:
  std::vector<std::string> featureTypes_;
};

}  // namespace qor::tessiv::engine::database::operations
