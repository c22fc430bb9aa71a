/*
 * Defines the texts as inline constexpr string views, so each is one object across all units and
 * needs no allocation; callers copy them into std::string wherever they append to them. Three
 * helpers join numbers and texts into the log lines that carry values.
 */
#pragma once

// Every text the HTTP side writes: answers, header values and log lines.

#include <cstddef>
#include <string>
#include <string_view>

#include "Joined.hpp"

namespace qor::lrplugin::http::texts {

// clang-format off
inline constexpr std::string_view kBadRequest          = "Bad request.";
// Body of the 500 answers built by HttpHandler::createHttpErrorResponse; unlike kCallbackFailed,
// it ends with a full stop.
inline constexpr std::string_view kInternalServerError = "Internal server error.";
inline constexpr std::string_view kForbidden           = "Forbidden.";
inline constexpr std::string_view kPayloadTooLarge     = "Payload too large.";
inline constexpr std::string_view kServiceUnavailable  = "Service unavailable.";
// The transport's own answer when the callback throws (no full stop).
inline constexpr std::string_view kCallbackFailed      = "Internal server error";

// Header names are written in lower case; HTTP compares header field names without regard to case.
inline constexpr std::string_view kConnection          = "connection";
// Sent with every answer the handler builds, frame or error text alike.
inline constexpr std::string_view kClose               = "close";
inline constexpr std::string_view kContentType         = "content-type";
// Content type of the hex-encoded frame answers built by HttpHandler::createHttpResponse.
inline constexpr std::string_view kFrameContentType    = "x-application/octet-stream";
// Content type of the plain error-text answers.
inline constexpr std::string_view kTextContentType     = "text/html";

// HttpHandler
inline constexpr std::string_view kHandlerScope        = "HttpHandler";
// Followed by the ErrorCode's integer value when logged.
inline constexpr std::string_view kCannotParse         = "Request can not be parsed. error code: ";
// The body size is appended to this text, and kIsTooSmall is passed as a separate argument to the
// log call.
inline constexpr std::string_view kSizeTooSmall        = "request content size ";
inline constexpr std::string_view kIsTooSmall          = " is too small";
inline constexpr std::string_view kBadFormat           = "request has bad format";
inline constexpr std::string_view kAnswerFailed        = "cannot write the response: ";
// The unknown code's integer is appended here, and kSendInternalError with "500)" forms the second
// log argument, e.g. "...error code 7" and ". Send internal server error (500)".
inline constexpr std::string_view kUnknownErrorCode    = "createErrorResponse has unknown server error code ";
inline constexpr std::string_view kSendInternalError   = ". Send internal server error (";

// HTTPServer
inline constexpr std::string_view kServerScope         = "HttpServer";
inline constexpr std::string_view kAcceptError         = "http::HttpServer::listen: async_accept called with error: boost beast code ";
inline constexpr std::string_view kRunException        = "http::HttpServer::listen: Exception in io_context::run(): ";
inline constexpr std::string_view kReadError           = "http::HttpServer::handleRequest: error during read: ";
inline constexpr std::string_view kWriteError          = "http::HttpServer::handleRequest: error during write: ";
inline constexpr std::string_view kExchangeException   = "http::HttpServer::handleRequest: exception in exchange: ";
inline constexpr std::string_view kCallbackException   = "HttpConnection::handleRequest: exception in callbackHandleRequest: ";
inline constexpr std::string_view kRefusedHost         = "http::HttpServer::handleRequest: refused request with host \"";
inline constexpr std::string_view kRefusedOrigin       = "http::HttpServer::handleRequest: refused request with origin \"";
inline constexpr std::string_view kRefusedSize         = "http::HttpServer::handleRequest: refused request body larger than ";
inline constexpr std::string_view kRefusedBusy         = "http::HttpServer::handleRequest: refused request body while the bodies being read reach ";
inline constexpr std::string_view kRefusedPeer         = "http::HttpServer::listen: refused connection from port ";
inline constexpr std::string_view kOfUser              = " of user ";
inline constexpr std::string_view kEvicted             = "http::HttpServer::listen: closed the connection waiting longest for its request; connections: ";
inline constexpr std::string_view kShutdownFailed      = "http::HttpConnection: Shutdown connection failed with error: boost beast code ";
inline constexpr std::string_view kShutdownException   = "http::HttpConnection: Shutdown connection failed with exception: ";
inline constexpr std::string_view kForceClose          = "http::HttpConnection: Force close connection after shutdown failed";

// For (400, kBadRequest) this gives: send error reply with status code 400 and message 'Bad
// request.'.
inline std::string sendErrorReply(int status, std::string_view message) {
  return joined("send error reply with status code ", std::to_string(status), " and message '", message, "'");
}
// A transport error: "<value> (category: "<category>") : <message>".
inline std::string errorCode(int value, std::string_view category, std::string_view message) {
  // For example, (5, "system", "msg") gives: 5 (category: "system") : msg.
  return joined(std::to_string(value), " (category: \"", category, "\") : ", message);
}
// The port's listening sockets are not all this server's own.
inline std::string listenersOnPort(unsigned port, std::size_t found, std::size_t own) {
  // For example, port 8080 with 3 found and 1 own gives: port 8080 has 3 listening sockets; this
  // server opened 1.
  return joined("port ", std::to_string(port), " has ", std::to_string(found), " listening sockets; this server opened ", std::to_string(own));
}
// clang-format on

}  // namespace qor::lrplugin::http::texts
