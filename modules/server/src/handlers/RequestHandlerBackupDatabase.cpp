#include "qor/lrplugin/request_handling/request_handler/RequestHandlerBackupDatabase.hpp"

#include <exception>
#include <filesystem>

#include "../ServerLog.hpp"
#include "SearchHandlerTexts.hpp"
#include "qor/lrplugin/database/operations/BackupDatabaseOperation.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/request_handler/SearchHelper.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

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

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerBackupDatabase::handleRequest(
    BackupDatabaseRequest const& request) {
  checkInitialized();
  std::string const& search = request.searchBackupPath();
  std::string const& backend = request.backendBackupPath();
  // The engine deletes what lies at its target before copying: a target that
  // is a live database file, or the server's own copy just written, would be
  // lost. Both are refused before anything is written.
  bool live = false;
  {
    std::lock_guard<std::mutex> lock(*statusMutex_);
    live = namesLiveDatabase(*status_, search) || namesLiveDatabase(*status_, backend);
  }
  if (live || _sameFile(search, backend)) {
    detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::BACKUP_REFUSED,
                     live ? texts::BACKUP_LIVE_PATH : texts::BACKUP_SAME_PATHS);
    return errorResponse(request, protocol_error::BAD_REQUEST);
  }

  detail::logInfo(getName() + texts::BACKUP_SEARCH + _quoted(search));
  try {
    database::OkayResult result;
    database_->executeOperation(database::BackupDatabaseOperation(search), result);
  } catch (database::DatabaseException const& error) {
    return common_requests::createErrorResponse(error.errorCode(), error.description(), request,
                                                getName(), texts::BACKUP_OPERATION);
  } catch (std::exception const& error) {
    detail::logInfo(getName() + texts::BACKUP_SEARCH_FAILED + error.what());
    return errorResponse(request, protocol_error::FILE_READ_WRITE_ERROR);
  }

  detail::logInfo(getName() + texts::BACKUP_BACKEND + _quoted(backend));
  auto const copied = api::backupDatabase(api::BackupDatabaseData(backend));
  auto const code = static_cast<std::int32_t>(copied->statusCode);
  if (code != 0) {
    detail::logInfo(getName() + texts::BACKUP_BACKEND_FAILED + std::to_string(code));
    if (code == 203 || code == 209) {
      detail::logError(getName().c_str(), "handleRequest", __LINE__, texts::BACKUP_FILE_ERROR,
                       std::to_string(code) + ": " + copied->description);
      return errorResponse(request, protocol_error::FILE_READ_WRITE_ERROR);
    }
    return common_requests::createErrorResponse(*copied, request, getName(),
                                                texts::API_BACKUP_DATABASE);
  }
  detail::logInfo(getName() + texts::BACKUP_DONE);
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler
