#pragma once

// Every text the HTTP side writes: answers, header values and log lines.

namespace qor::lrplugin::http::texts {

// clang-format off
inline constexpr char kBadRequest[]          = "Bad request.";
inline constexpr char kInternalServerError[] = "Internal server error.";
inline constexpr char kForbidden[]           = "Forbidden.";
inline constexpr char kPayloadTooLarge[]     = "Payload too large.";
inline constexpr char kServiceUnavailable[]  = "Service unavailable.";
// The transport's own answer when the callback throws (no full stop).
inline constexpr char kCallbackFailed[]      = "Internal server error";

inline constexpr char kConnection[]          = "connection";
inline constexpr char kClose[]               = "close";
inline constexpr char kContentType[]         = "content-type";
inline constexpr char kFrameContentType[]    = "x-application/octet-stream";
inline constexpr char kTextContentType[]     = "text/html";

// HttpHandler
inline constexpr char kHandlerScope[]        = "HttpHandler";
inline constexpr char kCannotParse[]         = "Request can not be parsed. error code: ";
inline constexpr char kSizeTooSmall[]        = "request content size ";
inline constexpr char kIsTooSmall[]          = " is too small";
inline constexpr char kBadFormat[]           = "request has bad format";
inline constexpr char kAnswerFailed[]        = "cannot write the response: ";
inline constexpr char kUnknownErrorCode[]    = "createErrorResponse has unknown server error code ";
inline constexpr char kSendInternalError[]   = ". Send internal server error (";
inline constexpr char kSendErrorReply[]      = "send error reply with status code ";
inline constexpr char kAndMessage[]          = " and message '";

// HTTPServer
inline constexpr char kServerScope[]         = "HttpServer";
inline constexpr char kAcceptError[]         = "http::HttpServer::listen: async_accept called with error: boost beast code ";
inline constexpr char kRunException[]        = "http::HttpServer::listen: Exception in io_context::run(): ";
inline constexpr char kReadError[]           = "http::HttpServer::handleRequest: error during read: ";
inline constexpr char kWriteError[]          = "http::HttpServer::handleRequest: error during write: ";
inline constexpr char kExchangeException[]   = "http::HttpServer::handleRequest: exception in exchange: ";
inline constexpr char kCallbackException[]   = "HttpConnection::handleRequest: exception in callbackHandleRequest: ";
inline constexpr char kRefusedHost[]         = "http::HttpServer::handleRequest: refused request with host \"";
inline constexpr char kRefusedOrigin[]       = "http::HttpServer::handleRequest: refused request with origin \"";
inline constexpr char kRefusedSize[]         = "http::HttpServer::handleRequest: refused request body larger than ";
inline constexpr char kRefusedBusy[]         = "http::HttpServer::handleRequest: refused request body while the bodies being read reach ";
inline constexpr char kRefusedPeer[]         = "http::HttpServer::listen: refused connection from port ";
inline constexpr char kOfUser[]              = " of user ";
inline constexpr char kEvicted[]             = "http::HttpServer::listen: closed the connection waiting longest for its request; connections: ";
inline constexpr char kShutdownFailed[]      = "http::HttpConnection: Shutdown connection failed with error: boost beast code ";
inline constexpr char kShutdownException[]   = "http::HttpConnection: Shutdown connection failed with exception: ";
inline constexpr char kForceClose[]          = "http::HttpConnection: Force close connection after shutdown failed";
inline constexpr char kCategory[]            = " (category: \"";
inline constexpr char kCategoryEnd[]         = "\") : ";
// clang-format on

}  // namespace qor::lrplugin::http::texts
