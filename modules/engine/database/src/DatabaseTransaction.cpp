/*
 * Runs one database operation from start to finish: the composer turns it into queries, the
 * interface executes them, and the parser writes the raw rows into the caller's result. All three
 * helpers are process-wide instances from make_static, so every transaction shares one composer,
 * one parser and one connection pool. When the configuration turns the database off, nothing is
 * composed and the result is left as passed in.
 */
#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"

#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseInterface.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryResultParser.hpp"
#include "qor/tessiv/engine/database/utility/make_static.hpp"

namespace qor::tessiv::engine::database {

// Binds references to the shared instances; the first transaction constructs them, and the
// interface reads the configured database name at that moment.
template <class Composer, class Interface, class Parser>
DatabaseTransaction<Composer, Interface, Parser>::DatabaseTransaction()
    : composer(utility::make_static<Composer>()),
      databaseInterface(utility::make_static<Interface>()),
      parser(utility::make_static<Parser>()) {}

template <class Composer, class Interface, class Parser>
void DatabaseTransaction<Composer, Interface, Parser>::operator()(
    operations::DatabaseOperation const& operation, operations::DatabaseOperationResult& result) {
  if (!utility::Configuration::instance().databaseEnabled()) return;
  sqlite::TransactionQueries const queries = composer.dispatch(operation);
  sqlite::RawQueryResult const raw = databaseInterface.executeQuery(queries);
  parser.dispatch(result, raw);
}

// Explicit instantiation: the member definitions live only in this file, so this is the one
// combination that other files can link against.
template class DatabaseTransaction<sqlite::QueryComposer, sqlite::DatabaseInterface,
                                   sqlite::QueryResultParser>;

}  // namespace qor::tessiv::engine::database
