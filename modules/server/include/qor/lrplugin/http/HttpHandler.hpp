#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "qor/lrplugin/Status.hpp"
#include "qor/lrplugin/http/HTTPServer.hpp"
#include "qor/lrplugin/http/HttpMessages.hpp"
#include "qor/lrplugin/request_handling/BaseRequest.hpp"
#include "qor/lrplugin/request_handling/BaseResponse.hpp"
#include "qor/lrplugin/request_handling/SharedQueue.hpp"

namespace qor::lrplugin::detail {
struct LineLimits;
}

namespace qor::lrplugin::http {

// The transport's failures between the steps of one exchange.
enum class ErrorCode : int {
  NO_ERROR = 0,
  // answered 400 "Bad request."
  BAD_REQUEST = 2,
  // answered 500 "Internal server error."
  INTERNAL_SERVER_ERROR = 3,
};

// The callback the HTTP server calls for every POST: turns the hex body into
// a request, queues it for the workers and answers the response with the
// same request id as a hex body. Bodies that are no frame, frames the parser
// refuses and everything that arrives while the status word is not 0 are
// answered here, without a worker.
//
// No thread waits for a worker: the exchange leaves its reply with the
// response queue, and the worker's push of the response (or the change of
// the status word) writes the answer through it. A request that
// `answerAtOnce` answers (the control requests that only read or set the
// status records) does not enter the queues: it is answered on the calling
// thread, under the same status-word rules.
//
// The lines a malformed body causes (here, in the frame parser and in the
// payload parsers) are held to a few per ten seconds, shared by the copies
// of one handler, so that a client sending nothing but garbage cannot rotate
// the useful lines out of the log.
//
// handleRequest runs on many HTTP threads at once; the object keeps no state
// of its own between calls beyond the shared handles, so copies of it serve
// alike. It takes the status mutex, the request queue's and the response
// queue's lock one at a time (the response queue reads the status word under
// its own lock: queue lock, then status mutex).
class HttpHandler {
 public:
  using Reply = HTTPServer::Reply;
  // The response to a request answered without a worker, or nothing for a
  // request the workers answer. Called on many threads at once.
  using AnswerAtOnce = std::function<std::unique_ptr<request_handling::BaseResponse>(
      request_handling::BaseRequest const&)>;

  HttpHandler(std::shared_ptr<request_handling::RequestQueue> requests,
              std::shared_ptr<request_handling::ResponseQueue> responses,
              std::shared_ptr<Status> status, std::shared_ptr<std::mutex> statusMutex,
              AnswerAtOnce answerAtOnce = {});

  // 200 with the hex frame of the worker's response (or of an ErrorResponse
  // for a frame the parser refused: code 4 for a wrong version, 3
  // otherwise); 400 "Bad request." for a body that is no hex frame; 500
  // "Internal server error." when the status word is not 0 on arrival or
  // while waiting. Waits without a time limit otherwise. Once the status
  // word has left 0 no exchange can take a response any more, so an
  // exchange that ends that way empties the response queue. Exceptions of
  // the parser leave it before `reply` is called (the transport answers
  // 500); a response the writer cannot encode is answered 500 "Internal
  // server error" (logged). `reply` is called exactly once: on this thread
  // when no worker is involved, else on the thread that pushes the response
  // or changes the status word.
  void handleRequest(HTTPRequest const& request, Reply reply) const;

  // The same, waiting for the answer on this thread.
  HTTPResponse handleRequest(HTTPRequest const& request) const;

  // The request of a body: the parser's request or BadRequest with
  // `errorCode` NO_ERROR, or nothing with BAD_REQUEST for a body of one or
  // two bytes, or one that is not the prefix followed by hex digits only
  // (both logged). An empty body is an empty frame.
  static std::shared_ptr<request_handling::BaseRequest> createRequest(std::string const& body,
                                                                      ErrorCode& errorCode);

  // 200 with the frame-reply headers and the hex frame of `response`; 500
  // with those headers and no body when there is none. The first argument
  // is not used.
  static HTTPResponse createHttpResponse(
      int, std::shared_ptr<request_handling::BaseResponse> const& response);

  // The plain-text answer of a transport error, with the error-text headers:
  // 400 "Bad request." for BAD_REQUEST, 500 "Internal server error." for
  // INTERNAL_SERVER_ERROR and (after an error line) any other code.
  static HTTPResponse createHttpErrorResponse(ErrorCode code);

  // The two fixed header sets.
  static HttpHeaders const& frameReplyHeaders();
  static HttpHeaders const& errorTextHeaders();

 private:
  int readStatus() const;
  void answer(std::shared_ptr<request_handling::BaseResponse> const& response,
              Reply const& reply) const;
  HTTPResponse endAfterStatusChange() const;

  std::shared_ptr<request_handling::RequestQueue> requests_;
  std::shared_ptr<request_handling::ResponseQueue> responses_;
  std::shared_ptr<Status> status_;
  std::shared_ptr<std::mutex> statusMutex_;
  AnswerAtOnce answerAtOnce_;
  std::shared_ptr<detail::LineLimits> malformedLines_;
};

}  // namespace qor::lrplugin::http
