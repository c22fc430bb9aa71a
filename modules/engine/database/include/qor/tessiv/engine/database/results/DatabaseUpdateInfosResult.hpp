#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The update markers recorded in the database.
class DatabaseUpdateInfosResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // Replaces the list with a copy (passing databaseUpdateInfos() itself is
  // harmless).
  void setProcessedUpdates(std::vector<std::string> const& processedUpdates) {
    processedUpdates_ = processedUpdates;
  }
  std::vector<std::string> const& databaseUpdateInfos() const { return processedUpdates_; }

 private:
  std::vector<std::string> processedUpdates_;
};

}  // namespace qor::tessiv::engine::database::operations
