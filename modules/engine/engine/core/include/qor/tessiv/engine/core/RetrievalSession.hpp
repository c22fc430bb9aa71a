#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <string>

#include "qor/tessiv/engine/database/results/RetrievalResult.hpp"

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

  // Pulls near-identical rows of a list ordered by distance up behind the
  // first of them, so that they follow each other. Rows carry the re-sort
  // feature's descriptor as their feature data; a row joins the group of an
  // earlier row when its squared Euclidean distance to any member is below
  // `threshold` (descriptors of unequal length are never close). Only the
  // first `reSortLimit` rows are regrouped (0: all), and a group looks at
  // most `reSortMoveLimit` places ahead of its first row (0: to the end of
  // those rows); within them a second row of a file URI already placed is
  // dropped. Lists of fewer than three rows stay as they are. Never throws
  // beyond allocation failures; touches only `result`.
  static void reSortResults(database::operations::RetrievalResult& result, float const& threshold,
                            unsigned int const& reSortLimit, unsigned int const& reSortMoveLimit);

 private:
  unsigned long long const id_;
  std::atomic<Clock::rep> timestamp_;
  std::map<std::string, std::string> const& distanceMeasures_;
};

}  // namespace qor::tessiv::engine
