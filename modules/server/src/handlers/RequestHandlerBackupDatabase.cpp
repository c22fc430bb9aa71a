#include "qor/lrplugin/request_handling/request_handler/RequestHandlerBackupDatabase.hpp"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "SearchHandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/independent/WriteTarget.hpp"
#include "qor/lrplugin/database/operations/BackupDatabaseOperation.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/BackupJournal.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"
#include "qor/tessiv/engine/database/sqlite/PrivateCopy.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;
using qor::tessiv::engine::database::sqlite::PrivateCopy;

namespace {

std::string _quoted(std::string const& path) { return "\"" + path + "\""; }

// Whether the two paths name one file, compared in canonical form (also
// when neither exists yet).
bool _sameFile(std::string const& a, std::string const& b) {
  std::error_code error;
  auto const first = std::filesystem::weakly_canonical(std::filesystem::absolute(a), error);
  if (error) return a == b;
  auto const second = std::filesystem::weakly_canonical(std::filesystem::absolute(b), error);
  if (error) return a == b;
  return first == second;
}

// A path the journal can hold on one line and the file system takes whole.
bool _isPlainName(std::string const& path) {
  return path.find('\n') == std::string::npos && path.find('\0') == std::string::npos;
}

// The two temporaries of one backup: created empty and private, listed in
// the journal, and removed again unless finish() has renamed them.
class Copies {
 public:
  Copies(BackupJournal journal, std::vector<std::string> paths)
      : journal_(std::move(journal)), paths_(std::move(paths)) {}
  Copies(Copies const&) = delete;
  Copies& operator=(Copies const&) = delete;
  ~Copies() {
    std::error_code ignored;
    for (std::size_t i = renamed_; i < created_; ++i) std::filesystem::remove(paths_[i], ignored);
    if (listed_) journal_.remove(paths_);
  }

  std::vector<std::string> const& paths() const { return paths_; }
  // What SQLite writes the temporary `index` through (VACUUM INTO).
  std::string vacuumTarget(std::size_t index) const { return files_[index]->vacuumTarget(); }

  // False when the journal or a temporary cannot be written.
  bool start() {
    listed_ = journal_.add(paths_);
    if (!listed_) return false;
    for (; created_ < paths_.size(); ++created_) {
      files_.push_back(std::make_unique<PrivateCopy>(paths_[created_]));
      if (!files_.back()->isOpen()) return false;
    }
    return true;
  }

  // Renames each temporary over its target, refusing again a target that
  // has become something other than a regular file of this user, and a
  // temporary whose name something else has taken meanwhile.
  bool finish(std::vector<std::string> const& targets) {
    for (; renamed_ < paths_.size(); ++renamed_) {
      std::error_code error;
      if (!independent::isOwnRegularFile(paths_[renamed_]) ||
          !independent::mayReplaceWith(targets[renamed_])) {
        return false;
      }
      std::filesystem::rename(paths_[renamed_], targets[renamed_], error);
      if (error) return false;
    }
    return true;
  }

 private:
  BackupJournal journal_;
  std::vector<std::string> paths_;
  std::vector<std::unique_ptr<PrivateCopy>> files_;
  bool listed_ = false;
  // Only the temporaries this backup made are ever removed.
  std::size_t created_ = 0;
  std::size_t renamed_ = 0;
};

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerBackupDatabase::handleRequest(
    BackupDatabaseRequest const& request) {
  checkInitialized();
  std::string const& search = request.searchBackupPath();
  std::string const& backend = request.backendBackupPath();
  // The engine deletes what lies at its target before copying: a target that
  // is a live database file, or the server's own copy just written, would be
  // lost. Both are refused before anything is written, as is a name the
  // journal of copies in progress cannot hold.
  bool live = false;
  std::string journalPath;
  {
    std::lock_guard<std::mutex> lock(*statusMutex_);
    live = namesLiveDatabase(*status_, search) || namesLiveDatabase(*status_, backend);
    journalPath = BackupJournal::pathFor(*status_);
  }
  if (live || _sameFile(search, backend) || !_isPlainName(search) || !_isPlainName(backend)) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kBackupRefused,
                     live ? texts::kBackupLivePath : texts::kBackupSamePaths);
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }
  // Only nothing or a regular file of this user is ever replaced.
  for (std::string const* target : {&search, &backend}) {
    if (!independent::mayReplaceWith(*target)) {
      detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kBackupRefused,
                       std::string(texts::kBackupNotRegular) + _quoted(*target));
      return errorResponse(request, protocol_error::FILE_READ_WRITE_ERROR);
    }
  }

  // Both halves are written to private temporaries beside their targets and
  // renamed only when both are complete; the journal lets the next start
  // remove what a killed process left.
  Copies copies(BackupJournal(journalPath),
                {independent::temporaryBeside(search), independent::temporaryBeside(backend)});
  if (!copies.start()) {
    detail::logInfo(getName() + std::string(texts::kBackupSearchFailed) +
                    std::string(texts::kBackupNoTemporary));
    return errorResponse(request, protocol_error::FILE_READ_WRITE_ERROR);
  }
  // The engine writes its copy beside the second temporary and renames it
  // over that one.
  std::string const& backendCopy = copies.paths()[1];

  detail::logInfo(getName() + std::string(texts::kBackupSearch) + _quoted(search));
  try {
    database::OkayResult result;
    database_->executeOperation(database::BackupDatabaseOperation(copies.vacuumTarget(0)), result);
  } catch (database::DatabaseException const& error) {
    return common_requests::createErrorResponse(error.errorCode(), error.description(), request,
                                                getName(), texts::kBackupOperation);
  } catch (std::exception const& error) {
    detail::logInfo(getName() + std::string(texts::kBackupSearchFailed) + error.what());
    return errorResponse(request, protocol_error::FILE_READ_WRITE_ERROR);
  }

  detail::logInfo(getName() + std::string(texts::kBackupBackend) + _quoted(backend));
  auto const copied = api::backupDatabase(api::BackupDatabaseData(backendCopy));
  auto const code = static_cast<std::int32_t>(copied->statusCode);
  if (code != 0) {
    detail::logInfo(getName() + std::string(texts::kBackupBackendFailed) + std::to_string(code));
    if (code == 203 || code == 209) {
      detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::kBackupFileError,
                       std::to_string(code) + ": " + copied->description);
      return errorResponse(request, protocol_error::FILE_READ_WRITE_ERROR);
    }
    return common_requests::createErrorResponse(*copied, request, getName(),
                                                texts::kApiBackupDatabase);
  }
  // A server that is ending answers every exchange with a failure: the
  // backup is then not made either, so that the answer tells the truth.
  {
    std::lock_guard<std::mutex> lock(*statusMutex_);
    if (status_->status() != 0) return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
  }
  if (!copies.finish({search, backend})) {
    detail::logInfo(getName() + std::string(texts::kBackupSearchFailed) +
                    std::string(texts::kBackupNotRenamed));
    return errorResponse(request, protocol_error::FILE_READ_WRITE_ERROR);
  }
  detail::logInfo(getName() + std::string(texts::kBackupDone));
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler
