#pragma once

#include <functional>
#include <memory>
#include <string>

#include "qor/lrplugin/database/Database.hpp"
#include "qor/lrplugin/engine/EngineCalls.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/ReinitializeApiRequest.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// Opens the server database when it is closed, then (re-)initialises the
// engine with the paths of Status and sets the engine-initialised flag
// (under the handler-status mutex): OkayResponse. Engine status 115, 205
// and 206 answer ErrorResponse 1, 401 and 400; other failures their
// translated code. Refuses to run before initialize().
class RequestHandlerReinitializeApi final : public RequestHandler<ReinitializeApiRequest> {
 public:
  // How the engine is started: by default a missing engine database is
  // created first, then the engine is initialised.
  using StartEngine =
      std::function<engine::EngineStatus(qor::tessiv::api::InitializationData const&)>;

  RequestHandlerReinitializeApi(std::shared_ptr<std::mutex> statusMutex,
                                std::shared_ptr<Status> status,
                                std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                                std::shared_ptr<RequestHandlerStatus> requestHandlerStatus,
                                std::shared_ptr<database::Database> database,
                                StartEngine startEngine = engine::startEngine);

  using RequestHandler::handleRequest;
  std::string getName() const override { return "RequestHandlerReinitializeApi"; }
  std::unique_ptr<BaseResponse> handleRequest(ReinitializeApiRequest const& request) override;

  // The engine settings of this server: "localhost", port 65536, the engine
  // database and API log of `status`, automatic updates, folders "./".
  static qor::tessiv::api::InitializationData initializationData(Status const& status);
  // Whole milliseconds as seconds with 3 significant digits: 250 "0.25",
  // 1234 "1.23".
  static std::string secondsText(long long milliseconds);

 private:
  std::shared_ptr<database::Database> database_;
  StartEngine startEngine_;
};

}  // namespace qor::lrplugin::request_handling::request_handler
