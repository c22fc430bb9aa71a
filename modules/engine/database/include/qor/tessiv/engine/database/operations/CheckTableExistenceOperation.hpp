#pragma once

#include <string>

#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Whether a table of that name exists (ExistenceResult).
class CheckTableExistenceOperation : public DatabaseOperation {
 public:
  explicit CheckTableExistenceOperation(std::string const& tableName) : tableName_(tableName) {}

  DEFINE_VISITABLE()

  std::string const& tableName() const { return tableName_; }

 private:
  std::string tableName_;
};

}  // namespace qor::tessiv::engine::database::operations
