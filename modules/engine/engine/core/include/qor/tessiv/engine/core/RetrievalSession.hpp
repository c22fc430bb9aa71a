#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <string>

namespace qor::tessiv::engine {

// One similarity search: its id and the moment from which the retrieval
// session manager measures its age. The searches fill in the rest.
//
// The timestamp is atomic: the search sets it without a lock while the
// manager's collector reads it. The other members are used by one request
// at a time.
class RetrievalSession {
 public:
  using Clock = std::chrono::steady_clock;

  // `distanceMeasures` (feature type -> distance measure name) is not
  // copied: it must outlive the session (the configuration's assignments do).
  RetrievalSession(unsigned long long id, Clock::time_point timestamp,
                   std::map<std::string, std::string> const& distanceMeasures);
  RetrievalSession(RetrievalSession const&) = delete;
  RetrievalSession& operator=(RetrievalSession const&) = delete;

  unsigned long long id() const { return id_; }
  Clock::time_point timestamp() const;
  void setTimestamp(Clock::time_point timestamp);
  std::map<std::string, std::string> const& distanceMeasures() const { return distanceMeasures_; }

 private:
  unsigned long long const id_;
  std::atomic<Clock::rep> timestamp_;
  std::map<std::string, std::string> const& distanceMeasures_;
};

}  // namespace qor::tessiv::engine
