// Maintenance statements and the records of engine versions and user-level
// update steps. Each is a transaction of one statement: VACUUM and VACUUM INTO
// are refused inside an explicit transaction, and the executor opens one only
// for two or more statements.

#include <string>
#include <string_view>

#include "ClauseBuilders.hpp"
#include "ComposerStatements.hpp"
#include "qor/tessiv/engine/database/operations/AddTessivVersionInfoOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddUserUpdateStepOperation.hpp"
#include "qor/tessiv/engine/database/operations/BackupDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/CleanupDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetTessivVersionInfosOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetUserUpdateStepsOperation.hpp"
#include "qor/tessiv/engine/database/operations/OptimizeDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/VacuumDatabaseOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

// clang-format off
constexpr std::string_view kVacuum             = "VACUUM;";
// ANALYZE collects the table and index statistics that SQLite's query planner uses.
constexpr std::string_view kAnalyze            = "ANALYZE;";
// A region counts as unused when no region_relations row names it; this is the only statement the
// cleanup runs.
constexpr std::string_view kDeleteUnusedRegions = "DELETE FROM regions WHERE id NOT IN (SELECT region_id FROM region_relations);";
// VACUUM INTO writes a compacted copy to the bound path. SQLite refuses it when that file already
// exists and is not empty.
constexpr std::string_view kVacuumInto         = "VACUUM INTO ?1;";
// The major and minor numbers are composed between these two pieces. For example, 3 and 1 give
// "... VALUES (3,1);".
constexpr std::string_view kAddVersionBegin    = "INSERT INTO tessiv_version_info (tessiv_version_major, tessiv_version_minor) VALUES (";
constexpr std::string_view kAddVersionEnd      = ");";
constexpr std::string_view kSelectVersions     = "SELECT tessiv_version_major, tessiv_version_minor FROM tessiv_version_info ORDER BY id DESC;";
constexpr std::string_view kSelectUserSteps    = "SELECT processed_update FROM database_user_update_info;";
// clang-format on

TransactionQueries _single(std::string statement) {
  // The first overload binds nothing. The second binds textParameter as ?1.
  return TransactionQueries{SubQuery{std::move(statement), QueryParameters{}}};
}

TransactionQueries _single(std::string const& statement, std::string const& textParameter) {
  return TransactionQueries{_createQuery(statement, _createQueryParameter(textParameter))};
}

}  // namespace

// VACUUM rebuilds the whole file, so it must stay alone in its transaction.
TransactionQueries QueryComposer::composeQuery(VacuumDatabaseOperation const&) const {
  return _single(std::string(kVacuum));
}

TransactionQueries QueryComposer::composeQuery(OptimizeDatabaseOperation const&) const {
  return _single(std::string(kAnalyze));
}

// Regions no photo refers to any more.
TransactionQueries QueryComposer::composeQuery(CleanupDatabaseOperation const&) const {
  return _single(std::string(kDeleteUnusedRegions));
}

TransactionQueries QueryComposer::composeQuery(BackupDatabaseOperation const& operation) const {
  // The path is bound rather than written into the text, so quotes in it need no escaping.
  return _single(std::string(kVacuumInto), operation.destinationFilePath());
}

TransactionQueries QueryComposer::composeQuery(
    AddTessivVersionInfoOperation const& operation) const {
  // Both versions go in as decimal text from std::to_string, so nothing is bound.
  return _single(std::string(kAddVersionBegin) + std::to_string(operation.tessivMajorVersion()) +
                 "," + std::to_string(operation.tessivMinorVersion()) +
                 std::string(kAddVersionEnd));
}

// Newest first.
TransactionQueries QueryComposer::composeQuery(GetTessivVersionInfosOperation const&) const {
  return _single(std::string(kSelectVersions));
}

// There is no ORDER BY, so the rows come back in whatever order SQLite returns them.
TransactionQueries QueryComposer::composeQuery(GetUserUpdateStepsOperation const&) const {
  return _single(std::string(kSelectUserSteps));
}

// An identifier already recorded adds nothing.
TransactionQueries QueryComposer::composeQuery(AddUserUpdateStepOperation const& operation) const {
  // The step identifier is bound as ?1.
  return _single(std::string(texts::kAddUserStep), operation.updateStepIdentifier());
}

}  // namespace qor::tessiv::engine::database::sqlite
