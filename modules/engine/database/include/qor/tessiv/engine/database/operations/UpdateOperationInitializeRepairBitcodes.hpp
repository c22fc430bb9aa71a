#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Schema step 22: creates, and when fillTable is true fills, the code repair work list
// database_update_bitcodes.
class UpdateOperationInitializeRepairBitcodes : public DatabaseOperation {
 public:
  UpdateOperationInitializeRepairBitcodes(std::vector<std::string> const& featureTypes,
                                          std::string const& updateIdentifier,
                                          bool const& fillTable)
      : featureTypes_(featureTypes), updateIdentifier_(updateIdentifier), fillTable_(fillTable) {}

  DEFINE_VISITABLE()

  std::vector<std::string> const& featureTypes() const { return featureTypes_; }
  // Returned as a copy.
  std::string updateIdentifier() const { return updateIdentifier_; }
  bool fillTable() const { return fillTable_; }

 private:
  std::vector<std::string> featureTypes_;
  std::string updateIdentifier_;
  bool fillTable_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
