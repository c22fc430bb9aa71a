/*
 * Restarts the engine on request. It opens the plugin database if it is closed, builds the
 * engine's initialization data from the shared status and calls the injected startEngine function.
 * On success it logs how long the start took and marks the API as initialized in the shared
 * handler status. Three known engine failure codes map to specific protocol errors, and any other
 * code goes through the shared error helper.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerReinitializeApi.hpp"

#include <chrono>
#include <utility>

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/lrplugin/request_handling/CommonRequests.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;
namespace codes = qor::tessiv::error_handling;

// The engine start is a stored callable, called once per request, and the database is held through
// a shared pointer.
RequestHandlerReinitializeApi::RequestHandlerReinitializeApi(
    std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
    std::shared_ptr<std::mutex> requestHandlerStatusMutex,
    std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
    std::shared_ptr<database::Database> database, StartEngine startEngine)
    : RequestHandler(std::move(statusMutex), std::move(status),
                     std::move(requestHandlerStatusMutex), std::move(requestHandlerStatus)),
      database_(std::move(database)),
      startEngine_(std::move(startEngine)) {}

// Takes the engine database file and the API log file from the status. handleRequest calls it
// while holding the status mutex.
api::InitializationData RequestHandlerReinitializeApi::initializationData(Status const& status) {
  return engine::engineInitializationData(status.engineDatabaseFile(), status.apiLogFile());
}

// Converts milliseconds to seconds before generalText formats the value with 3 as its second
// argument. For example, 1234 ms is passed as 1.234.
std::string RequestHandlerReinitializeApi::secondsText(long long milliseconds) {
  return qor::independent::generalText(static_cast<double>(milliseconds) / 1000.0, 3);
}

std::unique_ptr<BaseResponse> RequestHandlerReinitializeApi::handleRequest(
    ReinitializeApiRequest const& request) {
  checkInitialized();
  // If the database fails to open, the request ends with the exception's code and description
  // before the engine is touched.
  if (!database_->isOpened()) {
    detail::logInfo(getName() + std::string(texts::kOpenDatabase) + "\"" + database_->getPath() +
                    "\"");
    try {
      database_->open();
    } catch (database::DatabaseException const& error) {
      return common_requests::createErrorResponse(error.errorCode(), error.description(), request,
                                                  getName(), texts::kOpenConnection);
    }
  }
  detail::logInfo(getName() + std::string(texts::kReinitialize));
  api::InitializationData data;
  {
    // Only the copy of the initialization data is made under the status mutex, so the slow engine
    // start runs without holding it.
    std::lock_guard<std::mutex> lock(*statusMutex_);
    data = initializationData(*status_);
  }
  detail::logInfo(getName() + std::string(texts::kBackendDatabase) + "\"" + data.databaseName +
                  "\"");
  // steady_clock keeps the measured duration unaffected by changes to the wall clock.
  auto const begin = std::chrono::steady_clock::now();
  engine::EngineStatus const result = startEngine_(data);
  // Built before the switch because the three known-failure cases log it; the default case does
  // not use it.
  std::string const failure = std::string(texts::kApiError) + std::to_string(result.code) +
                              std::string(texts::kDuringReinitialization);
  switch (result.code) {
    case codes::SUCCESS: {
      auto const elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - begin);
      detail::logInfo(getName() + std::string(texts::kInitializeDone) +
                      secondsText(elapsed.count()) + std::string(texts::kSeconds));
      {
        std::lock_guard<std::mutex> lock(*requestHandlerStatusMutex_);
        // The flag is set only on success, so every failure leaves it as it was.
        requestHandlerStatus_->setIsApiInitialized(true);
      }
      return respond<OkayResponse>(request);
    }
    // Each known failure code is logged with its own reason text and answered with a fixed
    // protocol error.
    case codes::PLUGIN_NOT_FOUND:
      detail::logError(getName().c_str(), "handleRequest", __LINE__, failure,
                       std::string(texts::kPluginsFailed) + result.description);
      return errorResponse(request, protocol_error::UNEXPECTED_ERROR);
    case codes::DATABASE_TABLE_MISSING:
      detail::logError(getName().c_str(), "handleRequest", __LINE__, failure,
                       texts::kSchemaInvalid);
      return errorResponse(request, protocol_error::DATABASE_SCHEMA_INVALID);
    case codes::DATABASE_NEEDS_UPDATE:
      detail::logError(getName().c_str(), "handleRequest", __LINE__, failure, texts::kUpdateNeeded);
      return errorResponse(request, protocol_error::DATABASE_UPDATE_NEEDED);
    default:
      return common_requests::createErrorResponse(result.code, result.description, request,
                                                  getName(), texts::kApiInitialize);
  }
}

}  // namespace qor::lrplugin::request_handling::request_handler
