#pragma once

#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 20: sets the analysis status of photos related to every listed plug-in
// version.
class UpdateOperationFixImageAnalysisStatus : public DatabaseOperation {
 public:
  explicit UpdateOperationFixImageAnalysisStatus(
      std::vector<PluginVersion> const& configuredTaggersAndFeatureExtractors)
      : configuredTaggersAndFeatureExtractors_(configuredTaggersAndFeatureExtractors) {}

  DEFINE_VISITABLE()

  std::vector<PluginVersion> const& configuredTaggersAndFeatureExtractors() const {
    return configuredTaggersAndFeatureExtractors_;
  }

 private:
  std::vector<PluginVersion> configuredTaggersAndFeatureExtractors_;
};

}  // namespace qor::tessiv::engine::database::operations
