#pragma once

#include <set>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 14: adds images.analysis_status with its index and sets it for photos
// related to plug-ins.
class UpdateOperationAddColumnAnalysisStatusToTableImages : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateOperationAddColumnAnalysisStatusToTableImages,
    (in, std::set<std::string>, configuredTaggersAndFeatureExtractors))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
