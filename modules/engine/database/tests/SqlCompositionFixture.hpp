#pragma once

// The fixture of the SQL composition tests: a fresh file made by sqliteCreate,
// the process-wide pool pointed at it, the real transaction (composer, pooled
// connection with the SQL functions, parser) and a plain handle for setting up
// rows and reading what the statements left behind; with the set-up pieces
// several of these tests share.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestDatabase.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseInterface.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryResultParser.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/engine/database/utility/make_static.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"
#include "qor/tessiv/testing/MinimalConfiguration.hpp"
#include "qor/testing/EnginePool.hpp"

namespace qor::tessiv::testing {

// Installs a configuration that names `path` (database enabled unless told)
// and points the process-wide pool at it, whatever state an earlier test left
// the pool in.
inline void pointPoolAt(std::string const& path, bool databaseEnabled = true) {
  installConfiguration(path, databaseEnabled);
  ::qor::testing::repointEnginePool();
}

class SqlCompositionTest : public ::testing::Test {
 protected:
  using Transaction =
      engine::database::DatabaseTransaction<engine::database::sqlite::QueryComposer,
                                            engine::database::sqlite::DatabaseInterface,
                                            engine::database::sqlite::QueryResultParser>;

  void SetUp() override {
    ASSERT_EQ(utility::sqliteCreate(path_, true), utility::kSqliteCreateDone);
    pointPoolAt(path_);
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
  // The process-wide pool that the transaction binds reads the configuration
  // when it is first built.
  bool configured_ = (qor::tessiv::testing::installConfiguration(path_), true);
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

// The CREATE TABLE script of a feature extractor's descriptor table with the
// columns, key and cascade of a real one: one blob per (photo, region),
// removed with the region.
inline std::string descriptorTableScript(std::string const& feature) {
  return "CREATE TABLE " + feature +
         "_descriptors (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, "
         "feature_data BLOB NOT NULL, PRIMARY KEY (image_id, region_id), FOREIGN KEY (image_id, "
         "region_id) REFERENCES region_relations(image_id, region_id) ON DELETE CASCADE);";
}

// Keyword-term builders for the searches.
namespace terms {
using Term = std::shared_ptr<engine::AnnotationTerm>;
inline Term tag(std::string const& text) {
  return std::make_shared<engine::AnnotationTermSimple>(text);
}
inline Term both(Term a, Term b) { return std::make_shared<engine::AnnotationTermAnd>(a, b); }
inline Term either(Term a, Term b) { return std::make_shared<engine::AnnotationTermOr>(a, b); }
inline Term no(Term a) { return std::make_shared<engine::AnnotationTermNot>(a); }
}  // namespace terms

}  // namespace qor::tessiv::testing
