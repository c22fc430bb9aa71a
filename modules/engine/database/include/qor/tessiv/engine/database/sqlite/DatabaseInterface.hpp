#pragma once

// The engine's single entry to its database file: a pool of connections that
// grows on demand and hands each running query a connection of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"
#include "qor/tessiv/engine/database/sqlite/TransactionQueries.hpp"

namespace qor::tessiv::engine::database::sqlite {

// States: ready and reset. A query in the ready state runs on the most
// recently created free connection, or on a new one when all are busy (at most
// 1000 at once). reset() closes every connection and refuses queries (119)
// until reinitialize() names the database again. The engine's one pool
// (make_static) takes the database from the configuration, when it is built
// and again at every reinitialize(); the forms that take a name serve tools
// and tests.
//
// Locks: resetLock is taken shared by every query and exclusively by reset()
// and reinitialize(), which hold resetGate while they wait for it; a query
// passes resetGate (lock and release) before taking resetLock, so queries that
// arrive while a reset waits wait behind it. poolMutex guards the connection
// list only and is never held while a transaction runs (a new connection is
// opened under it, so connections are opened one at a time). Order:
// resetGate, resetLock, then poolMutex; callers that hold the request
// handler's lock take it before all three.
// Every member may be called from any number of threads at once.
class DatabaseInterface {
 public:
  // Ready, with no connection open yet, on the configured database
  // (Configuration::instance().databaseName()). Throws the configuration's
  // std::runtime_error when there is none or it is being initialised.
  DatabaseInterface();
  // The same on `databaseName`. An empty name makes every query fail with 208
  // until reinitialize() gives one.
  explicit DatabaseInterface(std::string databaseName, BusyLimits limits = {});
  ~DatabaseInterface();
  DatabaseInterface(DatabaseInterface const&) = delete;
  DatabaseInterface& operator=(DatabaseInterface const&) = delete;

  // Runs one transaction on a pooled connection (see Sqlite3Database).
  // Throws TessivException 119 while reset, 209 when a new connection opened
  // but is not usable, and every exception of the connection (for example
  // 208 when the file is missing; the pool is then unchanged). The connection
  // goes back to the pool, still open, however the query ends.
  RawQueryResult executeQuery(TransactionQueries const& queries);

  // Waits for running queries, closes every connection and forgets the
  // database name. Throws 119 when already reset.
  void reset();

  // Leaves the reset state with the configured database, read again so that
  // a changed configuration takes effect; connections open lazily. Throws 121
  // when not reset, and the configuration's std::runtime_error (the pool then
  // stays reset).
  void reinitialize();
  // The same with `databaseName`.
  void reinitialize(std::string const& databaseName);

  // Open connections, and those running a query now.
  std::size_t connectionCount();
  std::uint32_t connectionsInUse();
  // True while reset() or reinitialize() holds new queries back, waiting for
  // the running ones or doing its work.
  bool resetPending() const { return resetPending_; }

 private:
  // One open connection of the pool; busy while a query runs on it.
  // Guarded by poolMutex.
  struct PooledConnection {
    std::unique_ptr<Sqlite3Database> connection;
    bool busy = false;
  };
  using Entry = std::shared_ptr<PooledConnection>;

  // A busy entry for the caller, or an empty one when a new connection
  // opened but is not usable.
  Entry _getConnection(unsigned& waitCount);
  // Index of the last free entry, if any.
  std::optional<std::size_t> _getPosOfFreeConnection() const;
  void _returnConnection(Entry const& entry);

  std::uint32_t connectionsInUse_ = 0;
  std::deque<Entry> connections_;
  std::string databaseName_;
  std::mutex poolMutex_;
  std::shared_mutex resetLock_;
  std::mutex resetGate_;
  std::atomic<bool> resetPending_{false};
  bool isReset_ = false;
  BusyLimits limits_;
};

}  // namespace qor::tessiv::engine::database::sqlite
