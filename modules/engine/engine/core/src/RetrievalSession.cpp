#include "qor/tessiv/engine/core/RetrievalSession.hpp"

namespace qor::tessiv::engine {

RetrievalSession::RetrievalSession(unsigned long long id, Clock::time_point timestamp,
                                   std::map<std::string, std::string> const& distanceMeasures)
    : id_(id),
      timestamp_(timestamp.time_since_epoch().count()),
      distanceMeasures_(distanceMeasures) {}

RetrievalSession::Clock::time_point RetrievalSession::timestamp() const {
  return Clock::time_point(Clock::duration(timestamp_.load()));
}

void RetrievalSession::setTimestamp(Clock::time_point timestamp) {
  timestamp_.store(timestamp.time_since_epoch().count());
}

}  // namespace qor::tessiv::engine
