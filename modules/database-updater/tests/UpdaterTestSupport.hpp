#pragma once

// Helpers of the database updater's tests: database files made from the
// hand-written fixtures, rows read with their types, whole files compared
// table by table, the folder's files and the lines of the log stream.

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BuildPaths.hpp"
#include "TestDatabase.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/testing/Files.hpp"

namespace qor::tessiv::testing {

// The text of a fixture script under tests/fixtures.
inline std::string fixtureScript(std::string const& name) {
  return qor::testing::readExistingFile(std::string(QOR_UPDATER_FIXTURES) + "/" + name);
}

// The fixture scripts of the pre-regions file: its tables and its rows.
inline std::vector<std::string> const kPreRegions = {"pre-regions-schema.sql", "pre-regions.sql"};

// Makes the database file `path` from fixture scripts and further SQL, in WAL
// mode like the engine's files, closed again (no "-wal" left).
inline void makeDatabase(std::string const& path, std::vector<std::string> const& fixtures,
                         std::string const& more = "") {
  RawDb db(path);
  db.exec("PRAGMA journal_mode=WAL;");
  for (auto const& fixture : fixtures) db.exec(fixtureScript(fixture));
  if (!more.empty()) db.exec(more);
}

// One cell as text that keeps its type: NULL, integers, reals with every
// digit, texts between quotes, blobs in hexadecimal.
inline std::string typedCell(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return independent::generalText(sqlite3_column_double(statement, column), 17);
    case SQLITE_BLOB: {
      auto const* bytes = static_cast<unsigned char const*>(sqlite3_column_blob(statement, column));
      std::string text = "X'";
      char hex[3];
      for (int i = 0; i < sqlite3_column_bytes(statement, column); ++i) {
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
      }
      return text + "'";
    }
    default:
      return "'" +
             std::string(reinterpret_cast<char const*>(sqlite3_column_text(statement, column)),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) +
             "'";
  }
}

// The rows of a query, each as its typed cells joined by '|', sorted.
inline std::vector<std::string> typedRows(RawDb& db, std::string const& sql) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(std::string(sqlite3_errmsg(db.handle())) + " in: " + sql);
  }
  std::vector<std::string> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      if (c > 0) row += "|";
      row += typedCell(statement, c);
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The tables of a schema ("main" or an attached one), sorted.
inline std::vector<std::string> tablesOf(RawDb& db, std::string const& schema = "main") {
  auto tables = db.rows("SELECT name FROM " + schema + ".sqlite_master WHERE type='table'");
  std::sort(tables.begin(), tables.end());
  return tables;
}

// Every row of every table of the file, each prefixed with its table's name:
// two files with equal contents give equal lists.
inline std::vector<std::string> fileContents(std::string const& path) {
  RawDb db(path);
  std::vector<std::string> contents;
  for (auto const& table : tablesOf(db)) {
    for (auto const& row : typedRows(db, "SELECT * FROM \"" + table + "\"")) {
      contents.push_back(table + ": " + row);
    }
  }
  return contents;
}

// The list sorted as typedRows sorts its rows.
inline std::vector<std::string> sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The names of the files in a folder, sorted.
inline std::vector<std::string> filesIn(std::filesystem::path const& folder) {
  std::vector<std::string> names;
  for (auto const& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Collects the lines written to the engine's log stream "tessiv_log" while it
// lives (every message type).
class LogCapture {
 public:
  LogCapture() { qor::logging::registerOstream("tessiv_log", stream_, 0xFF); }
  ~LogCapture() { qor::logging::unregisterStreams("tessiv_log"); }
  LogCapture(LogCapture const&) = delete;
  LogCapture& operator=(LogCapture const&) = delete;

  // Each line without its time stamp: "<tag> - <indent><text>"; a text
  // with line feeds stays one line.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(stream_.str());
    for (std::string line; std::getline(in, line);) {
      bool const stamped =
          line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[0])) && line[4] == '-';
      if (!stamped && !out.empty()) {
        out.back() += "\n" + line;
        continue;
      }
      auto const tag = line.find(" - ");
      out.push_back(tag == std::string::npos ? line : line.substr(tag + 3));
    }
    return out;
  }

  // The statements the connection ran, in order, from its "QUERY: " and
  // "SUBQUERY (i/n): " lines.
  std::vector<std::string> statements() const {
    std::vector<std::string> out;
    for (auto const& line : lines()) {
      if (auto const at = line.find("SUBQUERY ("); at != std::string::npos) {
        out.push_back(line.substr(line.find("): ", at) + 3));
      } else if (auto const query = line.find("QUERY: "); query != std::string::npos) {
        out.push_back(line.substr(query + 7));
      }
    }
    return out;
  }

 private:
  std::ostringstream stream_;
};

}  // namespace qor::tessiv::testing
