/*
 * Builds the ordered statement lists that make a new engine database, and runs them. The table
 * builders take their texts by ID from the creation table, and some rename the table they create
 * so the update steps can reuse them to rebuild a table under a temporary name.
 * getQueriesCreateDatabase strings these together with the update builders into a list whose
 * position i holds statement i. sqliteCreate opens or creates the file and sets WAL. It turns
 * foreign keys on outside any transaction, runs the rest in one transaction, and removes a file it
 * made itself when a statement fails.
 */
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "CreationStatements.hpp"
#include "qor/independent/WriteTarget.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseTexts.hpp"
#include "qor/tessiv/engine/database/utility/SchemaUpdateStatements.hpp"

namespace qor::tessiv::utility {

using detail::creationStatement;
namespace texts = qor::tessiv::engine::database::sqlite::texts;

namespace {

// Copies creation statement id to the end of the list unchanged.
void _append(std::vector<std::string>& list, int id) { list.emplace_back(creationStatement(id)); }

// Puts `name` in place of the table `defaultName` where a statement creates it
// ("EXISTS <table> (") or indexes it ("ON <table>(" / "on <table>(").
std::string _withTable(std::string_view statement, std::string_view defaultName,
                       std::string const& name) {
  std::string text(statement);
  // An empty name keeps the default table, which is how the new-file path calls the builders.
  if (name.empty()) return text;
  // The "EXISTS " lead is tried first, so a CREATE TABLE has the name after IF NOT EXISTS
  // replaced. Index statements fall through to "ON " or "on "; the plugin index statements use the
  // lower-case form.
  for (std::string_view const lead : {"EXISTS ", "ON ", "on "}) {
    for (std::string_view const tail : {" (", "("}) {
      // Example: statement 16 with defaultName "images" and name "_images_new" matches neither
      // EXISTS pattern, then "ON images(", and becomes "... image_index ON
      // _images_new(file_uri);". The index name itself is left as it is.
      std::string const from = std::string(lead) + std::string(defaultName) + std::string(tail);
      auto const position = text.find(from);
      if (position != std::string::npos) {
        text.replace(position, from.size(), std::string(lead) + name + std::string(tail));
        // Only the first match is replaced. A statement with no match comes back unchanged from
        // the final return.
        return text;
      }
    }
  }
  return text;
}

// The sqlite3_exec callback prints each result row a statement yields as name/value cells, with
// SQL NULL shown as "NULL". Returning 0 lets sqlite3_exec go on; a non-zero return would abort the
// statement.
int _printRow(void*, int columnCount, char** values, char** names) {
  for (int i = 0; i < columnCount; ++i) {
    std::printf(texts::kCreateRowCell.data(), names[i], values[i] != nullptr ? values[i] : "NULL");
  }
  std::printf("\n");
  return 0;
}

// Removes a file this call created, with the journal files SQLite may have
// left beside it.
void _removeCreatedFile(std::string const& path) {
  // The error_code overloads keep filesystem failures from throwing. A file that cannot be checked
  // or removed is left in place.
  std::error_code ignored;
  // The empty suffix is the database file itself.
  for (char const* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::string const file = path + suffix;
    // Only regular files are removed, so a directory or special file of the same name stays.
    if (std::filesystem::is_regular_file(file, ignored)) std::filesystem::remove(file, ignored);
  }
}

}  // namespace

// Gives the same text as the marker entries of the creation table. For example,
// markerStatement("UpdatedPluginsVersions") equals statement 30, so a marker built at run time
// matches one a new file wrote.
std::string markerStatement(std::string const& marker) {
  return "INSERT INTO database_update_info(processed_update) VALUES('" + marker + "');";
}

// Statement 10 also records the step that removes inference_engine from this table, since a table
// made here never had that key.
void getQueriesCreateTableTessivInfo(std::vector<std::string>& list) {
  for (int id = 8; id <= 10; ++id) _append(list, id);
}

// Only the table and its two indexes take the new name. Markers 18 to 20 are appended as they are,
// so rebuilding images through this builder also records the hash-key, analysis-status and
// status-fix steps as done.
void getQueriesCreateTableImages(std::vector<std::string>& list, std::string const& tableName) {
  for (int id = 15; id <= 17; ++id) {
    list.push_back(_withTable(creationStatement(id), "images", tableName));
  }
  for (int id = 18; id <= 20; ++id) _append(list, id);
}

void getQueriesCreateTableAnnotations(std::vector<std::string>& list) {
  for (int id = 22; id <= 24; ++id) _append(list, id);
}

void getQueriesCreateTablePlugins(std::vector<std::string>& list, std::string const& tableName) {
  for (int id = 27; id <= 29; ++id) {
    list.push_back(_withTable(creationStatement(id), "plugins", tableName));
  }
  // Statement 30 records the plugin-versions step, because the table built here already has the
  // version columns.
  _append(list, 30);
}

void getQueriesCreateTableAnnotationRelations(std::vector<std::string>& list) {
  // The marker that follows is built by markerStatement and equals statement 32, so ID 32 is never
  // read from the table.
  _append(list, 31);
  // A new file's confidences are already corrected: only the marker.
  getUpdateQueriesCorrectAnnotationConfidences(list, /*customTaggerName=*/"",
                                               /*pictureTraitTaggerName=*/"");
}

void getQueriesCreateTableRegionRelations(std::vector<std::string>& list,
                                          std::string const& tableName) {
  // Indexes 39 and 41 and markers 38 to 42 name region_relations directly and are not renamed, so
  // a rebuild through this builder also writes the covering-index and image-id-index markers.
  list.push_back(_withTable(creationStatement(37), "region_relations", tableName));
  for (int id = 38; id <= 42; ++id) _append(list, id);
}

void getQueriesCreateTableImagesPluginsRelations(std::vector<std::string>& list) {
  _append(list, 43);
  // Statement 44 records the fix step for this table as done, since a new file has nothing to
  // preserve.
  _append(list, 44);
}

void getQueriesCreateTableAnnotationsPluginsRelations(std::vector<std::string>& list) {
  _append(list, 45);
}

// The four triggers keep annotations.images_count equal to the number of distinct images in
// annotation_relations per annotation. Example: image 5 gets annotation 9 from two plugins; the
// first insert adds 1, and the second finds a row already there and adds nothing. Deleting one of
// the two rows leaves the other, so nothing changes; deleting the last subtracts 1. An update that
// moves a row is counted on both sides by the add and remove triggers.
void getQueriesCreateTriggersAnnotations(std::vector<std::string>& list) {
  for (int id = 60; id <= 63; ++id) _append(list, id);
}

void getQueryCreateTableRegionsDetachments(std::vector<std::string>& list) {
  _append(list, 67);
  _append(list, 68);
}

std::string getQueryCreateTableImageAnnotationsDetachments() {
  return std::string(creationStatement(46));
}

std::string getQueryCreateTableImageAnnotationsAttachments() {
  return std::string(creationStatement(49));
}

std::string getQueryCreateDescriptorTable(std::string const& tableName,
                                          std::string const& schemaName) {
  // Example: tableName "t" with schemaName "s" gives "s.t"; with an empty schemaName the table
  // goes to the main database.
  std::string const qualified = schemaName.empty() ? tableName : schemaName + "." + tableName;
  return "CREATE TABLE IF NOT EXISTS " + qualified +
         " (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, feature_data BLOB NOT NULL, "
         " PRIMARY KEY (image_id, region_id),  FOREIGN KEY (image_id, region_id) REFERENCES "
         "region_relations(image_id, region_id) ON DELETE CASCADE);";
}

std::string getQueryCreateBitcodeTable(std::string const& tableName,
                                       std::string const& schemaName) {
  // Same shape as the descriptor table, with a bitcode_data column instead of feature_data.
  std::string const qualified = schemaName.empty() ? tableName : schemaName + "." + tableName;
  return "CREATE TABLE IF NOT EXISTS " + qualified +
         " (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, bitcode_data BLOB NOT NULL, "
         " PRIMARY KEY (image_id, region_id),  FOREIGN KEY (image_id, region_id) REFERENCES "
         "region_relations(image_id, region_id) ON DELETE CASCADE);";
}

// Every helper here appends in ID order, so the finished list holds seventy entries and list[i]
// has the text of statement i. sqliteCreate depends on this: it prints the index as the statement
// ID and takes list[0] as the foreign-key switch. A helper that appends a different number of
// statements shifts every later ID.
std::vector<std::string> getQueriesCreateDatabase() {
  std::vector<std::string> list;
  for (int id = 0; id <= 3; ++id) _append(list, id);
  getUpdateQueriesCreateTableDatabaseUserUpdateInfo(list);  // 4 to 6
  _append(list, 7);
  getQueriesCreateTableTessivInfo(list);  // 8 to 10
  for (int id = 11; id <= 14; ++id) _append(list, id);
  getQueriesCreateTableImages(list, /*tableName=*/"");  // 15 to 20
  _append(list, 21);
  getQueriesCreateTableAnnotations(list);  // 22 to 24
  _append(list, 25);
  _append(list, 26);
  getQueriesCreateTablePlugins(list, /*tableName=*/"");                 // 27 to 30
  getQueriesCreateTableAnnotationRelations(list);                       // 31, 32
  getUpdateQueriesAnnotationRelationsPluginIdIndex(list);               // 33, 34
  getUpdateQueriesAnnotationRelationsAnnotationIdIndex(list);           // 35, 36
  getQueriesCreateTableRegionRelations(list, /*tableName=*/"");         // 37 to 42
  getQueriesCreateTableImagesPluginsRelations(list);                    // 43, 44
  getQueriesCreateTableAnnotationsPluginsRelations(list);               // 45
  getUpdateQueriesImageAnnotationsDetachments(list);                    // 46 to 48
  getUpdateQueriesImageAnnotationsAttachments(list);                    // 49 to 51
  getUpdateQueriesImagesAnnotationsAttachmentsRegionIdIndex(list);      // 52, 53
  getUpdateQueriesImagesAnnotationsAttachmentsIndex(list);              // 54, 55
  getUpdateQueriesImagesAnnotationsAttachmentsAnnotationIdIndex(list);  // 56, 57
  getUpdateQueriesRepairImagesCountInAnnotations(list);                 // 58, 59
  getQueriesCreateTriggersAnnotations(list);                            // 60 to 63
  // An empty plugin list with fillTable false gives only the table, its index and a marker that
  // equals statement 66.
  getUpdateQueriesInitializeRepairBitcodes(list, {}, "UpdateInitializeRepairHSVBitcodes",
                                           false);  // 64 to 66
  getUpdateQueriesRegionsDetachments(list);         // 67 to 69
  return list;
}

int sqliteCreate(std::string const& path, bool quiet) {
  std::error_code existsError;
  // When the check itself fails, treat the file as someone else's: never
  // remove it.
  bool const existed = std::filesystem::exists(path, existsError) || existsError;

  // Made for this user only; SQLite gives the files it makes beside it (WAL,
  // shared memory, journal) the mode of this one. Where that fails, SQLite's
  // own open below reports why.
  if (!existed && !path.empty()) independent::createPrivateFile(path);

  sqlite3* db = nullptr;
  // An empty name would give a private temporary database: nothing is made.
  int const openCode = path.empty() ? SQLITE_CANTOPEN : sqlite3_open(path.c_str(), &db);
  if (openCode != SQLITE_OK) {
    std::fprintf(stderr, texts::kCreateCannotOpen.data(),
                 db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(openCode));
    // A failed sqlite3_open can still return a handle that needs closing, and sqlite3_close on a
    // null handle does nothing.
    sqlite3_close(db);
    std::fflush(stderr);
    return kSqliteCreateCannotOpen;
  }
  if (!quiet) std::printf("%s", texts::kCreateOpened.data());

  // Persistent in the file; the engine's connections expect WAL.
  sqlite3_exec(db, std::string(texts::kJournalModeWal).c_str(), nullptr, nullptr, nullptr);

  std::vector<std::string> const list = getQueriesCreateDatabase();
  // An id of -1 marks the transaction statements, which print no progress line. The error text
  // sqlite3_exec allocates is freed with sqlite3_free on every failure path.
  auto const run = [&](std::string const& sql, int id) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), &_printRow, nullptr, &message) != SQLITE_OK) {
      std::fprintf(stderr, texts::kCreateSqlError.data(),
                   message != nullptr ? message : sqlite3_errmsg(db));
      sqlite3_free(message);
      return false;
    }
    if (!quiet && id >= 0) std::printf(texts::kCreateStatementDone.data(), id);
    return true;
  };

  // The foreign-key switch has no effect inside a transaction, so it runs
  // first; every other statement runs in one transaction, so that a failure
  // leaves no half-made schema.
  bool ok = run(list[0], 0) && run(std::string(texts::kBeginImmediate), -1);
  // The && chain stops at the first failing statement, so nothing after it runs.
  for (std::size_t id = 1; ok && id < list.size(); ++id) {
    ok = run(list[id], static_cast<int>(id));
  }
  ok = ok && run(std::string(texts::kCommit), -1);
  // A transaction is still open only if BEGIN succeeded and COMMIT did not complete; in that case
  // it is rolled back before the handle closes.
  if (!ok && sqlite3_get_autocommit(db) == 0) {
    sqlite3_exec(db, std::string(texts::kRollback).c_str(), nullptr, nullptr, nullptr);
  }
  sqlite3_close(db);
  // The file is removed only after the handle is closed. A path that existed beforehand is kept
  // even on failure.
  if (!ok && !existed) _removeCreatedFile(path);
  std::fflush(stdout);
  std::fflush(stderr);
  return ok ? kSqliteCreateDone : kSqliteCreateStatementFailed;
}

}  // namespace qor::tessiv::utility
