#pragma once

// A plain SQLite connection for tests that set files up and inspect them
// behind the back of the code under test. Header only: a test program that
// includes it links SQLite itself.

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qor::testing {

// A plain connection (creates the file when missing, foreign keys off unless
// switched on) for building fixtures and reading results.
class RawDb {
 public:
  explicit RawDb(std::string const& path) {
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + path);
    }
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(RawDb const&) = delete;
  RawDb& operator=(RawDb const&) = delete;

  // Runs a script; returns SQLite's error text, empty on success.
  std::string tryExec(std::string const& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string text = message != nullptr ? message : "error";
    sqlite3_free(message);
    return text;
  }
  void exec(std::string const& sql) {
    std::string const error = tryExec(sql);
    if (!error.empty()) throw std::runtime_error(error + " in: " + sql);
  }

  // Every row of a query, each as its cells joined by '|' (NULL as "NULL").
  std::vector<std::string> rows(std::string const& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        if (c > 0) row += "|";
        auto const* text = sqlite3_column_text(statement, c);
        row += text != nullptr ? reinterpret_cast<char const*>(text) : "NULL";
      }
      out.push_back(row);
    }
    sqlite3_finalize(statement);
    return out;
  }
  std::string value(std::string const& sql) {
    auto const all = rows(sql);
    return all.empty() ? std::string("<no row>") : all.front();
  }

  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace qor::testing
