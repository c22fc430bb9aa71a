#pragma once

// The convention of the searches, written once: as every handler's (shared
// lock, guards, catch clauses), but a failure's text starts with
// "RequestHandler: <Request>: " (the guards' too), and a plug-in that
// refuses a photo (its code 100) answers 111 with its own text alone. With
// it the pieces of a retrieval session that the searches share
// (SearchConvention.cpp).

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "HandlerConvention.hpp"
#include "qor/tessiv/engine/core/RetrievalSession.hpp"

namespace qor::tessiv::engine {

// Sets a session's timestamp when the search ends, however it ends, so that
// the manager lets the session expire also after a failure, and frees what
// the search held: kept until expiry, each search's examples and results
// added up to hundreds of megabytes over a burst of searches.
class SessionEnd {
 public:
  explicit SessionEnd(RetrievalSession& session) : session_(session) {}
  ~SessionEnd() {
    session_.release();
    session_.setTimestamp(RetrievalSession::Clock::now());
  }
  SessionEnd(SessionEnd const&) = delete;
  SessionEnd& operator=(SessionEnd const&) = delete;

 private:
  RetrievalSession& session_;
};

// The searches' convention: `hold` kept for the whole call, the guards, then
// `body`. Failure texts start with `prefix` ("RequestHandler: <Request>: ");
// with `prefixEveryFailure` also those of exceptions that are neither the
// engine's nor a plug-in's.
Handler::Reply answerSearch(Handler const& handler, SharedHold hold, Guards guards,
                            std::string const& prefix, bool prefixEveryFailure,
                            std::function<Handler::Reply()> const& body);

// The options every search sets on its session: the count or the limit and
// thumbnails, the feature thresholds, the code search and its mappers (when
// codes are enabled; the session keeps the address of `mappers`), the
// keyword term and the photos searched in, when given.
void _setSearchOptions(RetrievalSession& session, bool getCount, unsigned int limit,
                       bool getThumbnail, bool useBitcodes,
                       RetrievalSession::FeatureThresholdsMap const& thresholds,
                       RetrievalSession::Mappers const& mappers,
                       std::shared_ptr<AnnotationTerm> annotations,
                       std::deque<unsigned long long> searchImages);

// CountReply of `countedType` (1 without such a count), or the lists of
// every feature type.
Handler::Reply _replyOfSession(RetrievalSession const& session, bool getCount,
                               std::string const& countedType, unsigned int limit,
                               bool getThumbnail, bool getCustomId);

}  // namespace qor::tessiv::engine
