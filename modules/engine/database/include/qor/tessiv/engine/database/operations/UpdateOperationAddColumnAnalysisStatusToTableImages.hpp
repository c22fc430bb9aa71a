#pragma once

#include <set>
#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 14: adds images.analysis_status with its index and sets it for photos
// related to plug-ins.
class UpdateOperationAddColumnAnalysisStatusToTableImages : public DatabaseOperation {
 public:
  explicit UpdateOperationAddColumnAnalysisStatusToTableImages(
      std::set<std::string> const& configuredTaggersAndFeatureExtractors)
      : configuredTaggersAndFeatureExtractors_(configuredTaggersAndFeatureExtractors) {}

  DEFINE_VISITABLE()

  std::set<std::string> const& configuredTaggersAndFeatureExtractors() const {
    return configuredTaggersAndFeatureExtractors_;
  }

 private:
  std::set<std::string> configuredTaggersAndFeatureExtractors_;
};

}  // namespace qor::tessiv::engine::database::operations
