/*
 * Implements the updater on one engine connection. Plug-in renaming and annotation relating build
 * SQL text from the shared templates with fill and quoted, and run it through
 * executeSimpleSqlQueries. _nameColumn first asks the file which name column its tables use, so
 * one statement works across releases. The migration opens no updater connection of its own and
 * passes straight to the migration frame.
 */
#include "qor/tessiv/tools/DatabaseUpdater.hpp"

#include <algorithm>
#include <array>

#include "MigrationFrame.hpp"
#include "SimpleQueries.hpp"
#include "StatementPattern.hpp"
#include "UpdaterTexts.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"

namespace qor::tessiv::tools {

using detail::executeSimpleSqlQueries;
using detail::fill;
using detail::quoted;
using engine::database::sqlite::Sqlite3Database;

namespace {

// The first of `candidates` that the table has as a column, asked of the file
// itself: releases named the same column differently. The first candidate
// when the table has none of them (or does not exist), so that the statement
// fails as it would without the question.
std::string _nameColumn(Sqlite3Database& database, std::string_view table,
                        std::array<std::string_view, 2> const& candidates) {
  // The result is a flat row-major grid of cells, with one row per column of the table.
  auto const info =
      executeSimpleSqlQueries(database, {fill(texts::kTableInfo, {{"table", table}})});
  auto const& names = info.columnNames;
  // Finds which result column holds the column names. If there is none, or the grid is empty, the
  // fallback below is used.
  auto const nameAt = std::find(names.begin(), names.end(), texts::kTableInfoNameColumn);
  if (nameAt != names.end() && info.columnCount > 0) {
    auto const column = static_cast<std::size_t>(nameAt - names.begin());
    // Candidates are tried in order, so when a table has both names, the first candidate wins.
    for (auto const candidate : candidates) {
      for (std::size_t row = 0; row < info.rowCount; ++row) {
        // The cell index is row * columnCount + column: row 2 of a 6-column grid, column 1, is
        // cell 13.
        if (info.cells[row * info.columnCount + column] == candidate) return std::string(candidate);
      }
    }
  }
  return std::string(candidates.front());
}

}  // namespace

DatabaseUpdater::DatabaseUpdater(std::string const& databasePath)
    : database_(std::make_unique<Sqlite3Database>(databasePath, true)) {}

DatabaseUpdater::~DatabaseUpdater() = default;

void DatabaseUpdater::addTableAnnotationsPluginsRelations(
    std::map<std::string, std::vector<std::string>> const& annotationsByPlugin) {
  std::vector<std::string> statements;
  // The create statements come first, so the relation inserts queued after them find the table.
  utility::getQueriesCreateTableAnnotationsPluginsRelations(statements);
  // With an empty map, only the create statements run and no column lookup is made.
  if (!annotationsByPlugin.empty()) {
    std::string const annotationColumn =
        _nameColumn(*database_, texts::kAnnotationsTable, texts::kAnnotationNameColumns);
    std::string const pluginColumn =
        _nameColumn(*database_, texts::kPluginsTable, texts::kPluginNameColumns);
    for (auto const& [plugin, annotations] : annotationsByPlugin) {
      std::string const pluginName = quoted(plugin);
      for (auto const& annotation : annotations) {
        statements.push_back(fill(texts::kRelateByName, {{"A", annotationColumn},
                                                         {"annotation", quoted(annotation)},
                                                         {"P", pluginColumn},
                                                         {"plugin", pluginName}}));
      }
    }
  }
  // All statements go in one call, which the header makes one transaction.
  executeSimpleSqlQueries(*database_, statements);
}

void DatabaseUpdater::renamePlugin(std::string const& oldName, std::string const& newName) {
  std::string const column =
      _nameColumn(*database_, texts::kPluginsTable, texts::kPluginNameColumns);
  executeSimpleSqlQueries(
      *database_, {fill(texts::kRenamePlugin,
                        {{"P", column}, {"new", quoted(newName)}, {"old", quoted(oldName)}})});
}

void DatabaseUpdater::migrateToRegionsUpdate(std::string const& databasePath,
                                             std::string const& backupPath, std::string const&) {
  // The third argument is dropped, and default options mean no phase hook and the plain link call.
  detail::migrateToRegions(databasePath, backupPath, {});
}

}  // namespace qor::tessiv::tools
