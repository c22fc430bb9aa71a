/*
 * Pools SQLite connections to one database file and runs transaction queries on a free one. A
 * caller takes a connection under poolMutex_, opening a new one when all are busy, runs its
 * queries without that mutex, and hands the connection back on every exit path. reset closes all
 * connections and refuses queries until reinitialize names a file again. resetGate_, resetLock_
 * and poolMutex_ are taken in that order by every method that takes more than one.
 */
#include "qor/tessiv/engine/database/sqlite/DatabaseInterface.hpp"

#include <thread>
#include <utility>

#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/sqlite/DatabaseTexts.hpp"
#include "qor/tessiv/engine/database/sqlite/DescriptorRanking.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::database::sqlite {

using error_handling::StatusCodes;
using error_handling::TessivException;

namespace {
// Cap on connections handed out at the same time; callers beyond it release the mutex and yield
// until one comes back.
constexpr std::uint32_t kMaxConnectionsInUse = 1000;
}  // namespace

// Reads the database name from the configuration at construction, which for the make_static
// instance happens on first use.
DatabaseInterface::DatabaseInterface()
    : DatabaseInterface(utility::Configuration::instance().databaseName()) {}

// limits_ is handed to every connection the pool opens later.
DatabaseInterface::DatabaseInterface(std::string databaseName, BusyLimits limits)
    : databaseName_(std::move(databaseName)), limits_(limits) {}

DatabaseInterface::~DatabaseInterface() = default;

RawQueryResult DatabaseInterface::executeQuery(TransactionQueries const& queries) {
  // The shared lock alone lets new readers in while reset() waits for the
  // running ones; passing the gate first makes them wait behind reset().
  { std::lock_guard gate(resetGate_); }
  std::shared_lock resetGuard(resetLock_);
  // Checked while the shared lock is held, so reset cannot take effect until this query has
  // finished.
  if (isReset_) {
    throw TessivException(StatusCodes::DATABASE_INTERFACE_RESET, std::string(texts::kPoolReset));
  }
  unsigned waitCount = 0;
  Entry const entry = _getConnection(waitCount);
  // An empty entry means a new connection failed to open; nothing has been counted as in use.
  if (!entry) {
    throw TessivException(StatusCodes::DATABASE_CANNOT_OPEN,
                          std::string(texts::kPoolUnableToConnect));
  }
  // Gives the connection back even when executeQuery throws. It is destroyed before resetGuard, so
  // the return happens while the shared lock is still held.
  struct Return {
    DatabaseInterface& pool;
    Entry const& entry;
    ~Return() { pool._returnConnection(entry); }
  } returnOnExit{*this, entry};
  // The query runs without poolMutex_, so other callers can take and return connections meanwhile.
  return entry->connection->executeQuery(queries);
}

DatabaseInterface::Entry DatabaseInterface::_getConnection(unsigned& waitCount) {
  for (;;) {
    std::unique_lock lock(poolMutex_);
    while (connectionsInUse_ >= kMaxConnectionsInUse) {
      lock.unlock();
      std::this_thread::yield();
      lock.lock();
    }
    // Every pooled connection is busy, so one more is opened before the search below. The open
    // happens under poolMutex_, so other callers wait for it, and a failed open returns an empty
    // entry instead of throwing.
    if (connectionsInUse_ == connections_.size()) {
      auto connection = std::make_unique<Sqlite3Database>(databaseName_, true, limits_);
      if (!connection->isConnected()) return {};
      connections_.push_back(
          std::make_shared<PooledConnection>(PooledConnection{std::move(connection), false}));
    }
    if (std::optional<std::size_t> const position = _getPosOfFreeConnection()) {
      Entry const& entry = connections_[*position];
      // busy and the counter change together under the mutex, which keeps connectionsInUse_ equal
      // to the number of busy entries.
      entry->busy = true;
      ++connectionsInUse_;
      return entry;
    }
    lock.unlock();
    ++waitCount;
  }
}

std::optional<std::size_t> DatabaseInterface::_getPosOfFreeConnection() const {
  // Searches from the newest connection downwards and returns the highest free index.
  for (std::size_t i = connections_.size(); i-- > 0;) {
    if (!connections_[i]->busy) return i;
  }
  return std::nullopt;
}

void DatabaseInterface::_returnConnection(Entry const& entry) {
  std::lock_guard lock(poolMutex_);
  // A second return of the same entry finds it already free and leaves the counter unchanged.
  if (entry->busy) {
    entry->busy = false;
    --connectionsInUse_;
  }
}

namespace {

// Marks a reset or reinitialise as pending for as long as it holds the gate.
class PendingFlag {
 public:
  explicit PendingFlag(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
  ~PendingFlag() { flag_ = false; }
  PendingFlag(PendingFlag const&) = delete;
  PendingFlag& operator=(PendingFlag const&) = delete;

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

// Holding the gate stops new queries at their entry while the unique lock waits for running ones
// to finish. A second reset without a reinitialize in between throws and leaves the pool
// unchanged.
void DatabaseInterface::reset() {
  std::lock_guard gate(resetGate_);
  PendingFlag pending(resetPending_);
  std::unique_lock resetGuard(resetLock_);
  std::lock_guard lock(poolMutex_);
  if (isReset_) {
    throw TessivException(StatusCodes::DATABASE_INTERFACE_RESET, std::string(texts::kPoolReset));
  }
  connectionsInUse_ = 0;
  connections_.clear();
  // With the name cleared and isReset_ set, no query can open the old file again before
  // reinitialize.
  databaseName_.clear();
  isReset_ = true;
  // What the closed connections read for ranking serves no other file.
  releaseDescriptorMatrices();
}

// Valid only after reset. It only records the file name; connections to it are opened lazily when
// a query needs one.
void DatabaseInterface::reinitialize(std::string const& databaseName) {
  std::lock_guard gate(resetGate_);
  PendingFlag pending(resetPending_);
  std::unique_lock resetGuard(resetLock_);
  std::lock_guard lock(poolMutex_);
  if (!isReset_) {
    throw TessivException(StatusCodes::DATABASE_INTERFACE_ALREADY_REINITIALIZED,
                          std::string(texts::kPoolAlreadyReinitialized));
  }
  databaseName_ = databaseName;
  isReset_ = false;
}

void DatabaseInterface::reinitialize() {
  // Read before any lock: a configuration being initialised refuses, and the
  // pool stays as it is.
  reinitialize(utility::Configuration::instance().databaseName());
}

std::size_t DatabaseInterface::connectionCount() {
  // Locked so that the count is consistent with concurrent takes and returns; connectionsInUse
  // does the same.
  std::lock_guard lock(poolMutex_);
  return connections_.size();
}

std::uint32_t DatabaseInterface::connectionsInUse() {
  std::lock_guard lock(poolMutex_);
  return connectionsInUse_;
}

}  // namespace qor::tessiv::engine::database::sqlite
