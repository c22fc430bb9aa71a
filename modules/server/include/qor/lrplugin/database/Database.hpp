#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qor/lrplugin/database/DatabaseConnection.hpp"

namespace qor::lrplugin::database {

// The server's own database file with a pool of connections that grows
// whenever every connection is busy and never shrinks. One object per
// process, shared by the request workers; every member may be called from
// any thread. The mutex guards the list and the in-use flags and is held
// only while a connection is picked, created or released, never while SQL
// runs.
//
// First run: opening (the constructor with `open`, or open()) creates the
// file when nothing exists at the path and writes the whole schema into it
// in one transaction; when that fails, no file is left. An existing file is
// opened as it is and never recreated, and the connections the pool adds
// later never create one.
class Database {
 public:
  // With `open`, opens connection 0 at once (creating the file on first
  // run); its exceptions leave the constructor.
  Database(std::string path, bool open,
           std::chrono::milliseconds busyTimeout = DEFAULT_BUSY_TIMEOUT);
  // Waits until no connection is in use, then closes them, newest first.
  ~Database();
  Database(Database const&) = delete;
  Database& operator=(Database const&) = delete;

  bool isOpened() const;
  std::string getPath() const { return path_; }

  // Opens connection 0 (creating the file on first run) when the pool is
  // empty; otherwise does nothing. Throws what the connection throws.
  void open();

  // Runs `operation` on a free connection and fills `result`. Throws
  // DatabaseException: UNKNOWN "Database is closing" / "Database is closed"
  // without connections, FILE_IO (before any SQL) when the operation would
  // write a file of the database itself, and whatever the connection throws.
  // The connection returns to the pool on every exit.
  void executeOperation(DatabaseOperation const& operation, DatabaseResult& result);

  // The first free connection in creation order, or a new one appended to
  // the pool, marked in use until it is given back with releaseConnection.
  // Throws as executeOperation does for a closing or closed Database, and
  // what a new connection throws.
  DatabaseConnection& getConnection();
  // Clears the in-use flag under the pool's mutex.
  void releaseConnection(DatabaseConnection& connection);

 private:
  std::unique_ptr<DatabaseConnection> openFirst();

  std::string path_;
  std::vector<std::unique_ptr<DatabaseConnection>> connections_;
  mutable std::mutex mutex_;
  bool closing_ = false;
  std::chrono::milliseconds busyTimeout_;
};

}  // namespace qor::lrplugin::database
