#pragma once

// The frame of a whole-file migration: the new database is built in a file of
// its own beside the old one and put in its place only when complete, so that
// the database path holds the untouched old file or the complete new one at
// every moment, also when the process is killed.

#include <functional>
#include <memory>
#include <string>

#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"

namespace qor::tessiv::tools::detail {

// The points a run passes, in this order.
enum class MigrationPhase {
  created,        // old database open, the new file made beside it, still empty
  attached,       // old database open, new file with the current schema attached
  copied,         // the copy step has returned
  newFileClosed,  // new file detached, closed, without "-wal", on disk
  backupStaged,   // a link (or copy) of the old file lies beside it
  backedUp,       // the backup path holds the old file
  swapped,        // the database path holds the new file
};

struct MigrationOptions {
  // Called as each phase is reached; tests stop the process there.
  std::function<void(MigrationPhase)> phaseHook;
  // Makes the hard link of the backup (link(2) when empty); tests hand in one
  // that refuses, as some file systems do.
  std::function<int(char const* from, char const* to)> link;
};

// Receives the connection to the old database while the new one is attached
// as "new"; returns whether the old database had the layout to migrate.
using CopyStep =
    std::function<bool(std::unique_ptr<engine::database::sqlite::Sqlite3Database>& connection)>;

// Runs `copy` from the database into a new file and, when it returns true,
// keeps the old file at backupPath and puts the new one at databasePath.
// When it returns false, or anything fails, the database and backup paths are
// left as they were and the new file is removed. Files that a killed run left
// beside the database go first. Throws TessivException: the connection's
// codes, 203 (a statement, or creating the new file's schema) and 401 (the
// new file cannot be created or flushed, the database is still open
// elsewhere, the backup cannot replace what is at backupPath or be made, the
// new file cannot be moved).
void migrateDatabase(std::string const& databasePath, std::string const& backupPath,
                     CopyStep const& copy, MigrationOptions const& options);

// migrateDatabase with copyToRegionsSchema: DatabaseUpdater::migrateToRegionsUpdate.
void migrateToRegions(std::string const& databasePath, std::string const& backupPath,
                      MigrationOptions const& options);

}  // namespace qor::tessiv::tools::detail
