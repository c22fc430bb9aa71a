#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "qor/lrplugin/request_handling/BaseRequest.hpp"
#include "qor/lrplugin/request_handling/BaseResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// What every request handler is to the worker that owns it. A worker creates
// one object per handler class of its set, initialises each once before it
// serves, and then calls handleRequest for every request of the handler's
// type, always on the worker's own thread; cancelRequest alone is called
// from another worker's thread (the one serving a cancellation), so it may
// touch only state that guards itself. The one exception: the handlers of
// the types answered at once (HandlerTables::answeredAtOnce) are owned by
// the HTTP side and their handleRequest runs on many HTTP threads at once.
class IRequestHandler {
 public:
  // The class name without namespace, e.g. "RequestHandlerGetStatus".
  virtual std::string getName() const = 0;
  // The request type the handler answers.
  virtual std::uint8_t getRequestType() const = 0;
  // Prepares the handler; 0 on success, else a status code that the worker
  // stores in the status word.
  virtual int initialize() = 0;
  // The response to `request` (of the handler's own class; another class
  // raises std::bad_cast), with the request's id; never empty. Any exception
  // it raises is answered by the worker with an ErrorResponse of code 1.
  virtual std::unique_ptr<BaseResponse> handleRequest(BaseRequest const& request) = 0;
  // Stops work the handler started for an earlier request; does nothing
  // unless the handler starts work that outlives its request.
  virtual void cancelRequest() {}
  virtual ~IRequestHandler() = default;
};

}  // namespace qor::lrplugin::request_handling::request_handler
