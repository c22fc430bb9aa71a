#include "qor/lrplugin/request_handling/request_handler/RequestHandlerShutdown.hpp"

#include <chrono>
#include <exception>
#include <thread>

#include "HandlerTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/request_handling/responses/OkayResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace {

constexpr char kShutdownClass[] = "RequestHandlerShutdown";
// The answer leaves before the server begins to stop.
constexpr std::chrono::milliseconds kDelay{100};
// The status word of a stop asked for by the client.
constexpr int kShutdownRequested = 2;

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerShutdown::handleRequest(
    ShutdownRequest const& request) {
  detail::logInfo(std::string(kShutdownClass) + std::string(texts::kInitiateShutdown));
  // The thread holds the shared records itself: it may outlive this handler.
  std::thread([statusMutex = statusMutex_, status = status_] {
    try {
      std::this_thread::sleep_for(kDelay);
      std::lock_guard<std::mutex> lock(*statusMutex);
      status->setStatus(kShutdownRequested);
    } catch (std::exception const& error) {
      detail::logError(kShutdownClass, "operator()", __LINE__, texts::kSetStatusFailed,
                       error.what());
    }
  }).detach();
  return respond<OkayResponse>(request);
}

}  // namespace qor::lrplugin::request_handling::request_handler
