#pragma once

namespace qor::tessiv::engine::database {

namespace operations {
class DatabaseOperation;
class DatabaseOperationResult;
}  // namespace operations

namespace sqlite {
class QueryComposer;
class DatabaseInterface;
class QueryResultParser;
}  // namespace sqlite

// The one call through which the engine runs a database operation: the
// composer turns the operation into the statements of one transaction, the
// pool runs them on a connection (committing before anything is parsed), and
// the parser fills the result from the rows. The engine uses the one
// instantiation DatabaseTransaction<sqlite::QueryComposer,
// sqlite::DatabaseInterface, sqlite::QueryResultParser>.
//
// Every object shares the process-wide composer, pool and parser
// (make_static), so it holds only three references and may be called from any
// number of threads at once, also on one object. The members are compiled
// once, for that instantiation (src/DatabaseTransaction.cpp), so that a
// caller needs neither the composer, the pool nor the parser.
template <class Composer, class Interface, class Parser>
class DatabaseTransaction {
 public:
  // Binds the shared instances, building each on first use: the composer and
  // the parser build their dispatch tables. No connection is opened.
  DatabaseTransaction();

  // Runs `operation` and fills `result`. With the database disabled
  // (Configuration::instance().databaseEnabled() false) it returns at once and
  // `result` keeps the state its owner gave it (a fresh result reports status
  // false and "Default description"); without a configuration, or while it is
  // being initialised, the configuration's std::runtime_error passes on
  // before any SQL. A statement that fails
  // without the connection throwing reaches the caller as status false with
  // the database's error text. Nothing is caught here: the composer's
  // refusals (TessivException 100, std::runtime_error for an operation
  // without an overload, both before any SQL runs), the pool's and the
  // connection's TessivException (119, 204, 208 to 211, 401) and the parser's
  // exceptions (after the SQL has been committed) pass on unchanged.
  void operator()(operations::DatabaseOperation const& operation,
                  operations::DatabaseOperationResult& result);

 private:
  Composer& composer;
  Interface& databaseInterface;
  Parser& parser;
};

// Compiled once, in the database library.
extern template class DatabaseTransaction<sqlite::QueryComposer, sqlite::DatabaseInterface,
                                          sqlite::QueryResultParser>;

}  // namespace qor::tessiv::engine::database
