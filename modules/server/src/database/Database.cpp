// The pool of connections and the first run's creation of the file.

#include "qor/lrplugin/database/Database.hpp"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <thread>

#include "DatabaseTexts.hpp"
#include "ServerLog.hpp"
#include "qor/independent/DatabaseFiles.hpp"
#include "qor/independent/WriteTarget.hpp"
#include "qor/lrplugin/database/DatabaseException.hpp"
#include "qor/lrplugin/database/operations/CreateTablesOperation.hpp"

namespace qor::lrplugin::database {

namespace {

// A database file this process has just created, empty, where nothing was:
// removed again, with the files SQLite made beside it, unless kept. Creating
// it exclusively means that a file another process made meanwhile is opened
// as an existing one, never written over or removed; companions that were
// there before are left alone too.
class NewFile {
 public:
  static constexpr char const* COMPANIONS[] = {"-wal", "-shm", "-journal"};

  explicit NewFile(std::string const& path) : path_(path) {
    if (path_.empty()) return;
    for (std::size_t i = 0; i < std::size(COMPANIONS); ++i) {
      std::error_code unknown;
      existed_[i] = std::filesystem::exists(
                        std::filesystem::symlink_status(path_ + COMPANIONS[i], unknown)) ||
                    unknown;
    }
    // SQLite gives the files it makes beside it (WAL, shared memory,
    // journal) the mode of this one.
    created_ = independent::createPrivateFile(path_);
  }
  ~NewFile() {
    if (!created_) return;
    std::error_code ignored;
    for (std::size_t i = 0; i < std::size(COMPANIONS); ++i) {
      if (!existed_[i]) std::filesystem::remove(path_ + COMPANIONS[i], ignored);
    }
    std::filesystem::remove(path_, ignored);
  }
  NewFile(NewFile const&) = delete;
  NewFile& operator=(NewFile const&) = delete;

  bool created() const { return created_; }
  void keep() { created_ = false; }

 private:
  std::string path_;
  bool existed_[std::size(COMPANIONS)] = {};
  bool created_ = false;
};

}  // namespace

Database::Database(std::string path, bool open, std::chrono::milliseconds busyTimeout)
    : path_(std::move(path)), busyTimeout_(busyTimeout) {
  if (open) connections_.push_back(openFirst());
}

Database::~Database() {
  std::unique_lock lock(mutex_);
  closing_ = true;
  auto const used = [this] {
    return std::any_of(connections_.begin(), connections_.end(),
                       [](auto const& connection) { return connection->inUse(); });
  };
  while (used()) {
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lock.lock();
  }
  while (!connections_.empty()) connections_.pop_back();
}

std::unique_ptr<DatabaseConnection> Database::openFirst() {
  NewFile file(path_);
  if (!file.created())
    return std::make_unique<DatabaseConnection>(path_, /*index=*/0, busyTimeout_);
  // Declared after the file, so that it is closed before the file goes.
  auto connection = std::make_unique<DatabaseConnection>(path_, /*index=*/0, busyTimeout_);
  OkayResult created;
  connection->executeOperation(CreateTablesOperation(), created);
  file.keep();
  return connection;
}

bool Database::isOpened() const {
  std::lock_guard lock(mutex_);
  return !connections_.empty();
}

void Database::open() {
  std::lock_guard lock(mutex_);
  if (connections_.empty()) connections_.push_back(openFirst());
}

DatabaseConnection& Database::getConnection() {
  std::lock_guard lock(mutex_);
  if (closing_) throw DatabaseException(DatabaseErrorCode::UNKNOWN, std::string(texts::kClosing));
  if (connections_.empty())
    throw DatabaseException(DatabaseErrorCode::UNKNOWN, std::string(texts::kClosed));
  for (auto& connection : connections_) {
    if (!connection->inUse()) {
      connection->setInUse(true);
      return *connection;
    }
  }
  auto& added = connections_.emplace_back(
      std::make_unique<DatabaseConnection>(path_, connections_.size(), busyTimeout_));
  added->setInUse(true);
  return *added;
}

void Database::releaseConnection(DatabaseConnection& connection) {
  std::lock_guard lock(mutex_);
  connection.setInUse(false);
}

void Database::executeOperation(DatabaseOperation const& operation, DatabaseResult& result) {
  for (std::string const& target : operation.writtenFiles()) {
    if (independent::isLiveDatabaseFile(path_, target)) {
      std::string const description = std::string(texts::kLiveFileTarget) + target;
      detail::logError(texts::kScopeDatabase, "executeOperation", __LINE__, texts::kThrowFileIo,
                       description);
      throw DatabaseException(DatabaseErrorCode::FILE_IO, description);
    }
  }
  DatabaseConnection& connection = getConnection();
  struct Release {
    Database& database;
    DatabaseConnection& connection;
    ~Release() { database.releaseConnection(connection); }
  } release{*this, connection};
  connection.executeOperation(operation, result);
}

}  // namespace qor::lrplugin::database
