#include "MigrationFrame.hpp"

#include <optional>
#include <vector>

#include "FileSwap.hpp"
#include "RegionsConversion.hpp"
#include "SimpleQueries.hpp"
#include "UpdaterTexts.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::tools::detail {

namespace fs = std::filesystem;
using engine::database::sqlite::QueryParameterDataType;
using engine::database::sqlite::QueryParameters;
using error_handling::StatusCodes;
using error_handling::TessivException;

namespace {

std::string _str(std::string_view text) { return std::string(text); }

std::string _inQuotes(std::string const& text) { return "\"" + text + "\""; }

// ATTACH with the path bound: the folder's name may hold any character.
void _attach(Sqlite3Database& database, std::string const& path) {
  QueryParameters parameters;
  parameters[1] = {std::vector<char>(path.begin(), path.end()), QueryParameterDataType::text};
  std::vector<SubQuery> statements;
  statements.emplace_back(_str(texts::kAttach), std::move(parameters));
  executeSqlQueries(database, std::move(statements));
}

}  // namespace

void migrateDatabase(std::string const& databasePath, std::string const& backupPath,
                     CopyStep const& copy, MigrationOptions const& options) {
  auto const reached = [&options](MigrationPhase phase) {
    if (options.phaseHook) options.phaseHook(phase);
  };
  logDebug(_str(texts::kLogMigrate) + _inQuotes(databasePath));
  fs::path const database(databasePath);
  fs::path const folder = database.has_parent_path() ? database.parent_path() : fs::path(".");
  removeLeftovers(database);

  // Declared first so that it goes last: its files are removed only after
  // the connection has closed them.
  std::optional<TemporaryDatabase> temporary;
  auto connection = std::make_unique<Sqlite3Database>(databasePath, true);
  temporary.emplace(database);
  logDebug(_str(texts::kLogTemporary) + _inQuotes(temporary->path()));
  reached(MigrationPhase::created);
  if (utility::sqliteCreate(temporary->path(), /*quiet=*/true) != utility::kSqliteCreateDone) {
    throw TessivException(StatusCodes::DATABASE_OPERATION_FAILED,
                          _str(texts::kSchemaFailed) + temporary->path());
  }
  _attach(*connection, temporary->path());
  // A failed or killed run discards the new file, so it needs no journal
  // while it is filled; it is flushed once when complete.
  executeSimpleSqlQueries(*connection, {_str(texts::kJournalOff)});
  executeSimpleSqlQueries(*connection, {_str(texts::kSynchronousOff)});
  reached(MigrationPhase::attached);
  bool const migrated = copy(connection);
  reached(MigrationPhase::copied);
  // Back to the engine's journal, everything in the file itself, so that no
  // "-wal" stays beside it.
  executeSimpleSqlQueries(*connection, {_str(texts::kJournalWal)});
  executeSimpleSqlQueries(*connection, {_str(texts::kCheckpoint)});
  executeSimpleSqlQueries(*connection, {_str(texts::kDetach)});
  connection.reset();
  if (!migrated) return;

  refuseWhileOpen(databasePath);
  refuseWhileOpen(temporary->path());
  temporary->finish(permissionsOf(databasePath));
  reached(MigrationPhase::newFileClosed);

  logDebug(_str(texts::kLogReplace));
  backUp(databasePath, backupPath, temporary->stagingPath(), options.link,
         [&reached] { reached(MigrationPhase::backupStaged); });
  syncFolder(folder);
  reached(MigrationPhase::backedUp);
  temporary->moveTo(databasePath);
  reached(MigrationPhase::swapped);
  syncFolder(folder);
}

void migrateToRegions(std::string const& databasePath, std::string const& backupPath,
                      MigrationOptions const& options) {
  migrateDatabase(databasePath, backupPath, &copyToRegionsSchema, options);
}

}  // namespace qor::tessiv::tools::detail
