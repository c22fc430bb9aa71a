#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 20: sets the analysis status of photos related to every listed plug-in
// version.
class UpdateOperationFixImageAnalysisStatus : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateOperationFixImageAnalysisStatus,
    (in, std::vector<PluginVersion>, configuredTaggersAndFeatureExtractors))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
