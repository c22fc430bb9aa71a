#pragma once

// The fixture of the SQL composition tests: a fresh file made by sqliteCreate,
// the process-wide pool pointed at it, the real transaction (composer, pooled
// connection with the SQL functions, parser) and a plain handle for setting up
// rows and reading what the statements left behind.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "qor/tessiv/engine/database/DatabaseEnabled.hpp"
#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"
#include "qor/tessiv/utility/SchemaStatements.hpp"

namespace qor::tessiv::testing {

class SqlCompositionTest : public ::testing::Test {
 protected:
  using Transaction =
      engine::database::DatabaseTransaction<engine::database::sqlite::QueryComposer,
                                            engine::database::sqlite::DatabaseInterface,
                                            engine::database::sqlite::QueryResultParser>;

  void SetUp() override {
    ASSERT_EQ(utility::sqliteCreate(path_, true), utility::kSqliteCreateDone);
    auto& pool = utility::make_static<engine::database::sqlite::DatabaseInterface>();
    try {
      pool.reset();
    } catch (error_handling::TessivException const& e) {
      if (e.statusCode() != error_handling::StatusCodes::DATABASE_INTERFACE_RESET) throw;
    }
    pool.reinitialize(path_);
    engine::database::setDatabaseEnabledReader(nullptr);
    db_ = std::make_unique<RawDb>(path_);
  }
  void TearDown() override {
    // Closes every connection before the folder goes.
    db_.reset();
    utility::make_static<engine::database::sqlite::DatabaseInterface>().reset();
  }

  // Runs a writing operation; the status and the database's text on failure.
  engine::database::operations::StatusResult run(
      engine::database::operations::DatabaseOperation const& operation) {
    engine::database::operations::StatusResult result;
    transaction_(operation, result);
    return result;
  }
  void write(engine::database::operations::DatabaseOperation const& operation) {
    auto const result = run(operation);
    ASSERT_TRUE(result.status()) << result.description();
  }

  // Runs a reading operation into its result, expecting success.
  template <class Result>
  Result read(engine::database::operations::DatabaseOperation const& operation) {
    Result result;
    transaction_(operation, result);
    EXPECT_TRUE(result.status()) << result.description();
    return result;
  }

  engine::database::sqlite::TransactionQueries compose(
      engine::database::operations::DatabaseOperation const& operation) {
    return composer_.dispatch(operation);
  }

  RawDb& db() { return *db_; }
  std::vector<std::string> rows(std::string const& sql) { return db_->rows(sql); }
  std::string value(std::string const& sql) { return db_->value(sql); }
  void exec(std::string const& sql) { db_->exec(sql); }

  TempFolder folder_;
  std::string path_ = folder_.file("backend.db");
  Transaction transaction_;
  engine::database::sqlite::QueryComposer composer_;
  std::unique_ptr<RawDb> db_;
};

// Expects fn to throw TessivException 100 with the given text.
template <class Fn>
void expectInvalidArgument(Fn&& fn, std::string const& text) {
  try {
    fn();
    ADD_FAILURE() << "expected TessivException 100: " << text;
  } catch (error_handling::TessivException const& e) {
    EXPECT_EQ(e.statusCode(), error_handling::StatusCodes::INVALID_ARGUMENT);
    EXPECT_EQ(e.description(), text);
  }
}

using Rows = std::vector<std::string>;

}  // namespace qor::tessiv::testing
