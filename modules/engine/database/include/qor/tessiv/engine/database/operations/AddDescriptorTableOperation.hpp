#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Creates the descriptor table of a feature extractor.
class AddDescriptorTableOperation : public DatabaseOperation {
 public:
  explicit AddDescriptorTableOperation(std::string const& featureName)
      : featureName_(featureName) {}

  DEFINE_VISITABLE()

  std::string const& featureName() const { return featureName_; }

 private:
  std::string featureName_;
};

}  // namespace qor::tessiv::engine::database::operations
