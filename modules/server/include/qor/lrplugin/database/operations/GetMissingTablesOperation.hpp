#pragma once

#include "qor/lrplugin/database/DatabaseOperation.hpp"

namespace qor::lrplugin::database {

// The tables of the schema (CreateTablesOperation) that the file lacks, one
// a row, in the order the schema creates them: every one on an empty file.
// Reads only. Its rows fit TableNamesResult.
class GetMissingTablesOperation : public DatabaseOperation {
 public:
  GetMissingTablesOperation();
};

}  // namespace qor::lrplugin::database
