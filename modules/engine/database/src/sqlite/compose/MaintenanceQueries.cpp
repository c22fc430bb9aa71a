#include <string>

#include "ComposerStatements.hpp"
#include "qor/tessiv/engine/database/operations/CheckDatabaseIntegrityOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDatabaseUpdateInfosOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

TransactionQueries _oneStatement(std::string_view statement) {
  return TransactionQueries{SubQuery{std::string(statement), {}}};
}

}  // namespace

// The markers of the applied schema steps, newest first.
TransactionQueries QueryComposer::composeQuery(GetDatabaseUpdateInfosOperation const&) const {
  return _oneStatement(texts::kSelectUpdateMarkers);
}

// One row "ok" for a sound file, otherwise one row per fault found.
TransactionQueries QueryComposer::composeQuery(CheckDatabaseIntegrityOperation const&) const {
  return _oneStatement(texts::kQuickCheck);
}

}  // namespace qor::tessiv::engine::database::sqlite
