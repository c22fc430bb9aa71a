#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The update markers recorded in the database.
class DatabaseUpdateInfosResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, DatabaseUpdateInfosResult,
    // The setter replaces the list with a copy (passing databaseUpdateInfos()
    // itself is harmless).
    (set, std::vector<std::string>, databaseUpdateInfos, setProcessedUpdates))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
