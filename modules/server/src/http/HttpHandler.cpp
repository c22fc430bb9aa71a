/*
 * Turns the hex-encoded body of an HTTP request into a parsed request, hands it either to an
 * immediate answerer or to the shared request queue, and turns the matching response back into a
 * hex-encoded HTTP answer. The handler shares the request and response queues and a status word
 * with the rest of the server, and reads the status under a shared mutex. Any nonzero status makes
 * it drop the queued responses and answer 500. A body that cannot be parsed gets 400, while a
 * parsed BadRequest gets a protocol ErrorResponse at 200. The blocking handleRequest waits on a
 * promise that the callback form fills.
 */
#include "qor/lrplugin/http/HttpHandler.hpp"

#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HttpTexts.hpp"
#include "ServerLog.hpp"
#include "qor/lrplugin/algorithm/codecs/Hex.hpp"
#include "qor/lrplugin/request_handling/ProtocolErrorCodes.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/Respond.hpp"
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"
#include "qor/lrplugin/request_handling/requests/BadRequest.hpp"
#include "qor/lrplugin/request_handling/responses/ErrorResponse.hpp"

namespace qor::lrplugin::http {

namespace {

using request_handling::BadRequest;
using request_handling::BaseRequest;
using request_handling::BaseResponse;
using request_handling::ErrorResponse;
using request_handling::ResponseQueue;
namespace hex = algorithm::codecs::hex;
using detail::logError;
using detail::logInfo;

// Copies the text's bytes into a payload; used for the plain-text bodies of error answers.
HTTPResponse::Payload _bytes(std::string_view text) {
  return HTTPResponse::Payload(text.begin(), text.end());
}

// The ErrorResponse of a frame the parser refused.
std::shared_ptr<BaseResponse> _answerBadRequest(BadRequest const& bad) {
  namespace code = request_handling::protocol_error;
  // A WRONG_VERSION refusal maps to UNSUPPORTED_VERSION, and every other refusal code maps to
  // BAD_REQUEST.
  return request_handling::errorResponse(bad, bad.errorCode() == BadRequest::WRONG_VERSION
                                                  ? code::UNSUPPORTED_VERSION
                                                  : code::BAD_REQUEST);
}

}  // namespace

// The status word and its mutex are shared with whoever changes the status; readStatus locks that
// same mutex.
HttpHandler::HttpHandler(std::shared_ptr<request_handling::RequestQueue> requests,
                         std::shared_ptr<ResponseQueue> responses, std::shared_ptr<Status> status,
                         std::shared_ptr<std::mutex> statusMutex, AnswerAtOnce answerAtOnce)
    : requests_(std::move(requests)),
      responses_(std::move(responses)),
      status_(std::move(status)),
      statusMutex_(std::move(statusMutex)),
      answerAtOnce_(std::move(answerAtOnce)),
      malformedLines_(detail::newLineLimits()) {}

HttpHeaders const& HttpHandler::frameReplyHeaders() {
  // Built once, on first use. Every frame answer asks the client to close the connection.
  static HttpHeaders const headers = {
      {std::string(texts::kConnection), std::string(texts::kClose)},
      {std::string(texts::kContentType), std::string(texts::kFrameContentType)}};
  return headers;
}

HttpHeaders const& HttpHandler::errorTextHeaders() {
  static HttpHeaders const headers = {
      {std::string(texts::kConnection), std::string(texts::kClose)},
      {std::string(texts::kContentType), std::string(texts::kTextContentType)}};
  return headers;
}

int HttpHandler::readStatus() const {
  // Any value but 0 makes handleRequest and answer end the exchange with 500.
  std::lock_guard<std::mutex> lock(*statusMutex_);
  return status_->status();
}

HTTPResponse HttpHandler::endAfterStatusChange() const {
  // Clears every queued response, not just this request's, so nothing already queued is answered
  // after the status left 0; the caller then replies 500.
  responses_->withEntries([](ResponseQueue::Entries& entries) { entries.clear(); });
  return createHttpErrorResponse(ErrorCode::INTERNAL_SERVER_ERROR);
}

void HttpHandler::handleRequest(HTTPRequest const& request, Reply reply) const {
  // Checked before parsing, so no request is parsed or queued once the status is not 0.
  if (readStatus() != 0) return reply(endAfterStatusChange());

  ErrorCode errorCode = ErrorCode::NO_ERROR;
  std::shared_ptr<BaseRequest> parsed;
  std::optional<HTTPResponse> refused;
  {
    // Scoped to the parse and its log line only; the reply is sent after the guard has ended.
    detail::LimitedLines const limited(*malformedLines_);
    parsed = createRequest(request.body(), errorCode);
    if (parsed == nullptr) {
      logInfo(std::string(texts::kCannotParse) + std::to_string(static_cast<int>(errorCode)));
      refused = createHttpErrorResponse(errorCode);
    }
  }
  if (refused) return reply(std::move(*refused));
  // The parser may return a BadRequest instead of null. Such a frame is answered at once with a
  // protocol ErrorResponse inside a 200 answer and is never queued.
  if (auto const* bad = dynamic_cast<BadRequest const*>(parsed.get())) {
    return reply(createHttpResponse(/*unused=*/0, _answerBadRequest(*bad)));
  }

  // Optional shortcut: a non-null response from answerAtOnce_ is sent without the queue, and a
  // null one falls through to the queue.
  if (answerAtOnce_) {
    if (std::shared_ptr<BaseResponse> const response = answerAtOnce_(*parsed)) {
      return answer(response, reply);
    }
  }

  std::uint32_t const id = parsed->requestId();
  // Finds the first non-null entry whose id matches. For example, entries {null, id 7, id 3}
  // searched for id 3 give index 2, and no match gives nullopt.
  auto mine = [id](ResponseQueue::Entries const& entries) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] != nullptr && entries[i]->requestId() == id) return i;
    }
    return std::nullopt;
  };
  // The callbacks capture a copy of the handler rather than this, so they do not depend on this
  // object outliving the wait.
  HttpHandler const self = *this;
  // The status predicate lets the wait stop once the status leaves 0. answer turns a null response
  // or a nonzero status into 500.
  responses_->takeWhenReady(
      std::move(mine), [self] { return self.readStatus() != 0; },
      [self, reply = std::move(reply)](std::shared_ptr<BaseResponse> response) {
        self.answer(response, reply);
      });
  // Pushed only after the waiter is registered, so a response produced quickly already finds its
  // taker waiting.
  requests_->push(parsed);
}

HTTPResponse HttpHandler::handleRequest(HTTPRequest const& request) const {
  // The promise is shared with the callback, which may run on another thread; get() blocks until
  // reply has been called.
  auto const answered = std::make_shared<std::promise<HTTPResponse>>();
  std::future<HTTPResponse> answer = answered->get_future();
  handleRequest(request,
                [answered](HTTPResponse response) { answered->set_value(std::move(response)); });
  return answer.get();
}

void HttpHandler::answer(std::shared_ptr<BaseResponse> const& response, Reply const& reply) const {
  // Any std::exception while writing the answer is logged and answered with the transport's own
  // 500 text.
  try {
    // A response taken while the status word left 0 is dropped with the rest.
    if (response == nullptr || readStatus() != 0) return reply(endAfterStatusChange());
    reply(createHttpResponse(/*unused=*/0, response));
  } catch (std::exception const& e) {
    logError(texts::kHandlerScope, "handleRequest", __LINE__, texts::kAnswerFailed, e.what());
    reply(HTTPResponse(500, errorTextHeaders(), _bytes(texts::kCallbackFailed)));
  }
}

std::shared_ptr<BaseRequest> HttpHandler::createRequest(std::string const& body,
                                                        ErrorCode& errorCode) {
  request_handling::RequestParser::Frame frame;
  // Bodies of length 1 or 2 are refused as too small. An empty body is not refused here; it
  // reaches the parser as an empty frame.
  if (body.size() == 1 || body.size() == 2) {
    logError(texts::kHandlerScope, "createRequest", __LINE__,
             std::string(texts::kSizeTooSmall) + std::to_string(body.size()), texts::kIsTooSmall);
    errorCode = ErrorCode::BAD_REQUEST;
    return nullptr;
  }
  if (!body.empty()) {
    try {
      // Any std::exception from sizing or decoding becomes BAD_REQUEST.
      frame.resize(hex::decodedLength(body.size()));
      hex::decode(body.begin(), body.end(), frame.begin());
    } catch (std::exception const&) {
      logError(texts::kHandlerScope, "createRequest", __LINE__, texts::kBadFormat);
      errorCode = ErrorCode::BAD_REQUEST;
      return nullptr;
    }
  }
  std::shared_ptr<BaseRequest> request = request_handling::RequestParser::parseRequest(frame);
  errorCode = request != nullptr ? ErrorCode::NO_ERROR : ErrorCode::BAD_REQUEST;
  return request;
}

// The int parameter is ignored. A null response gives 500 with the frame headers and an empty
// body.
HTTPResponse HttpHandler::createHttpResponse(int, std::shared_ptr<BaseResponse> const& response) {
  if (response == nullptr) return HTTPResponse(500, frameReplyHeaders(), {});
  request_handling::ResponseWriter::Frame const frame =
      request_handling::ResponseWriter::writeResponse(*response);
  // Two hex digits per frame byte plus the prefix; for example, a 10-byte frame needs 20 +
  // PREFIX.size() characters.
  HTTPResponse::Payload payload(2 * frame.size() + hex::PREFIX.size());
  hex::encode(frame.begin(), frame.end(), payload.begin());
  return HTTPResponse(200, frameReplyHeaders(), std::move(payload));
}

HTTPResponse HttpHandler::createHttpErrorResponse(ErrorCode code) {
  // BAD_REQUEST gives 400 and INTERNAL_SERVER_ERROR gives 500. Any other code, NO_ERROR included,
  // is logged as unknown and also gives 500.
  int status = 500;
  std::string_view message = texts::kInternalServerError;
  if (code == ErrorCode::BAD_REQUEST) {
    status = 400;
    message = texts::kBadRequest;
  } else if (code != ErrorCode::INTERNAL_SERVER_ERROR) {
    logError(texts::kHandlerScope, "createHttpErrorResponse", __LINE__,
             std::string(texts::kUnknownErrorCode) + std::to_string(static_cast<int>(code)),
             std::string(texts::kSendInternalError) + "500)");
  }
  logInfo(texts::sendErrorReply(status, message));
  return HTTPResponse(status, errorTextHeaders(), _bytes(message));
}

}  // namespace qor::lrplugin::http
