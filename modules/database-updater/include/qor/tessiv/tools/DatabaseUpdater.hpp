#pragma once

// The offline updates of an engine database file written by an older release:
// renaming plug-ins and relating annotations to plug-ins (the step to release
// 1.2.6), and the migration of a whole file to the regions schema (the step to
// release 2.0). The server calls them only from its offline update, never
// while it serves requests; nothing else may open the file meanwhile.
//
// Failures are error_handling::TessivException (the engine's exception):
//   203  a statement or its result failed; the text is "DatabaseUpdater: " +
//        the statements (joined by "\n") + ": " + SQLite's error text, or one
//        of the migration's own texts;
//   401  a file of the migration cannot be created, backed up, moved or
//        flushed, or the database is still open elsewhere;
//   2xx  the connection's own codes when the file cannot be opened (208: it
//        does not exist; it is never created).
// Progress goes to the engine's log stream "tessiv_log" when the caller has
// registered it; the library registers no stream itself.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qor::tessiv::engine::database::sqlite {
class Sqlite3Database;
}

namespace qor::tessiv::tools {

// The one class the library exports. An updater holds one private connection
// to the file from construction to destruction and is used by one thread.
class __attribute__((visibility("default"))) DatabaseUpdater {
 public:
  // Opens the existing file read-write with detailed transaction logging.
  // Throws the connection's TessivException (208 when there is no file: none
  // is created); no connection remains open then.
  explicit DatabaseUpdater(std::string const& databasePath);
  virtual ~DatabaseUpdater();
  DatabaseUpdater(DatabaseUpdater const&) = delete;
  DatabaseUpdater& operator=(DatabaseUpdater const&) = delete;

  // Creates annotations_plugins_relations when it is missing and relates every
  // listed annotation (by name) to its plug-in (the map's key), all in one
  // transaction: on failure nothing is added. Names that match no row and
  // relations that exist already are skipped silently.
  void addTableAnnotationsPluginsRelations(
      std::map<std::string, std::vector<std::string>> const& annotationsByPlugin);

  // Gives the plug-in named oldName the name newName. No such plug-in, or a
  // name that another row of the same version has, changes nothing and is no
  // error.
  void renamePlugin(std::string const& oldName, std::string const& newName);

  // Migrates the file at databasePath to the regions schema: builds the new
  // file beside it, then keeps the old file at backupPath and puts the new
  // one at databasePath. At every moment, also when the process is killed,
  // databasePath holds either the untouched old file or the complete new one;
  // what a killed run leaves beside it goes at the next run. A file without
  // the table "segmentations" is already migrated: it is left as it is, no
  // backup is made, an error line is logged and the call returns normally.
  // The third argument takes no part (callers pass "./").
  static void migrateToRegionsUpdate(std::string const& databasePath, std::string const& backupPath,
                                     std::string const& third);

 private:
  std::unique_ptr<engine::database::sqlite::Sqlite3Database> database_;
};

}  // namespace qor::tessiv::tools
