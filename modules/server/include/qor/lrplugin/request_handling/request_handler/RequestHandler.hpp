#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "qor/lrplugin/Status.hpp"
#include "qor/lrplugin/request_handling/ProtocolErrorCodes.hpp"
#include "qor/lrplugin/request_handling/RequestHandlerStatus.hpp"
#include "qor/lrplugin/request_handling/Respond.hpp"
#include "qor/lrplugin/request_handling/request_handler/IRequestHandler.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The base of every handler of requests of class TRequest. It holds the four
// objects every handler shares (the process Status and the handler status,
// each with the mutex that guards it), answers getRequestType from the
// request class, and casts the request a worker hands over to TRequest:
// handleRequest(BaseRequest const&) raises std::bad_cast for a request of
// another class. A handler object is used by its worker's thread only (or,
// for the types answered at once, read by many threads after initialize());
// `initialized_` needs no lock.
template <class TRequest>
class RequestHandler : public IRequestHandler {
 public:
  // The request class answered; its row in RequestList.hpp gives the type.
  using Request = TRequest;

  RequestHandler(std::shared_ptr<std::mutex> statusMutex, std::shared_ptr<Status> status,
                 std::shared_ptr<std::mutex> requestHandlerStatusMutex,
                 std::shared_ptr<RequestHandlerStatus> requestHandlerStatus)
      : statusMutex_(std::move(statusMutex)),
        status_(std::move(status)),
        requestHandlerStatusMutex_(std::move(requestHandlerStatusMutex)),
        requestHandlerStatus_(std::move(requestHandlerStatus)) {}

  std::uint8_t getRequestType() const final {
    return static_cast<std::uint8_t>(RequestTraits<TRequest>::TYPE);
  }
  // Marks the handler initialised; always 0.
  int initialize() override {
    initialized_ = true;
    return 0;
  }
  std::unique_ptr<BaseResponse> handleRequest(BaseRequest const& request) final {
    return handleRequest(dynamic_cast<TRequest const&>(request));
  }
  // The work; the response carries the request's id.
  virtual std::unique_ptr<BaseResponse> handleRequest(TRequest const& request) = 0;

 protected:
  // Throws std::runtime_error "<class>::handleRequest: called without
  // initialization" before initialize(), or when something else the handler
  // needs is missing (`ready` false); the handlers that refuse to run
  // uninitialised call it first.
  void checkInitialized(bool ready = true) const {
    if (!initialized_ || !ready) {
      throw std::runtime_error(getName() + "::handleRequest: called without initialization");
    }
  }

  bool initialized_ = false;
  std::shared_ptr<std::mutex> statusMutex_;
  std::shared_ptr<Status> status_;
  std::shared_ptr<std::mutex> requestHandlerStatusMutex_;
  std::shared_ptr<RequestHandlerStatus> requestHandlerStatus_;
};

}  // namespace qor::lrplugin::request_handling::request_handler
