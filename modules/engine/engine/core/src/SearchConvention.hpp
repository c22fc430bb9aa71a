#pragma once

// The convention of the searches, written once: as every handler's (shared
// lock, guards, catch clauses), but a failure's text starts with
// "RequestHandler: <Request>: " (the guards' too), and a plug-in that
// refuses a photo (its code 100) answers 111 with its own text alone.

#include <string>

#include "HandlerConvention.hpp"
#include "PhotoLoading.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

namespace qor::tessiv::engine {

// Sets a session's timestamp when the search ends, however it ends, so that
// the manager lets the session expire also after a failure.
class SessionEnd {
 public:
  explicit SessionEnd(RetrievalSession& session) : session_(session) {}
  ~SessionEnd() { session_.setTimestamp(RetrievalSession::Clock::now()); }
  SessionEnd(SessionEnd const&) = delete;
  SessionEnd& operator=(SessionEnd const&) = delete;

 private:
  RetrievalSession& session_;
};

template <class Transaction>
template <class Request, class PrefixOf, bool prefixEveryFailure, class Body>
auto RequestHandler<Transaction>::answerSearch(Body&& body) -> Reply {
  boost::shared_lock<boost::shared_mutex> const lock = _sharedLock();
  try {
    throwIfGuarded<Request>();
    return body();
  } catch (error_handling::TessivException const& e) {
    return std::make_unique<messages::StatusReply>(e.statusCode(),
                                                   requestPrefix<PrefixOf>() + e.description());
  } catch (qor::error_handling::AlgorithmsException const& e) {
    if (_isTooSmall(e)) {
      return std::make_unique<messages::StatusReply>(error_handling::IMAGE_TOO_SMALL, e.what());
    }
    return std::make_unique<messages::StatusReply>(error_handling::UNSPECIFIED_ERROR,
                                                   requestPrefix<PrefixOf>() + e.what());
  } catch (std::exception const& e) {
    return std::make_unique<messages::StatusReply>(
        error_handling::UNSPECIFIED_ERROR,
        (prefixEveryFailure ? requestPrefix<PrefixOf>() : std::string()) + e.what());
  }
}

}  // namespace qor::tessiv::engine
