#pragma once

#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// Table names in row order (GetMissingTablesOperation). parse throws
// UNEXPECTED_RESULT for more than one column.
class TableNamesResult final : public DatabaseResult {
 public:
  void parse(DatabaseQueryResult const& rows) override;

  std::vector<std::string> const& names() const { return names_; }

 private:
  std::vector<std::string> names_;
};

}  // namespace qor::lrplugin::database
