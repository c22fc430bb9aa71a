#include "qor/tessiv/engine/core/RetrievalSession.hpp"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qor::tessiv::engine {

namespace {

using Row = database::operations::RetrievalResult::ElementType;

std::string const& _fileUri(Row const& row) { return std::get<2>(row); }
std::vector<float> const& _featureData(Row const& row) { return std::get<6>(row); }

// Squared Euclidean distance below the threshold: each difference and square
// in single precision, the sum in double precision.
bool _isClose(std::vector<float> const& candidate, std::vector<float> const& member,
              double threshold) {
  if (candidate.size() != member.size()) return false;
  double sum = 0.0;
  for (std::size_t i = 0; i < member.size(); ++i) {
    float const difference = candidate[i] - member[i];
    sum += static_cast<double>(difference * difference);
  }
  return sum < threshold;
}

}  // namespace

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

void RetrievalSession::reSortResults(database::operations::RetrievalResult& result,
                                     float const& threshold, unsigned int const& reSortLimit,
                                     unsigned int const& reSortMoveLimit) {
  std::deque<Row>& rows = result.elements();
  if (rows.size() < 3) return;
  std::deque<Row> work;
  work.swap(rows);
  std::size_t const headEnd =
      reSortLimit != 0 && reSortLimit < work.size() ? reSortLimit : work.size();
  std::unordered_set<std::string> placed;
  for (std::size_t first = 0; first < headEnd; ++first) {
    if (!placed.insert(_fileUri(work[first])).second) continue;
    rows.push_back(work[first]);
    if (_featureData(work[first]).empty()) continue;
    std::vector<std::size_t> group = {first};
    std::size_t const window = std::min<std::size_t>(headEnd - first, reSortMoveLimit);
    std::size_t const windowEnd = window == 0 ? headEnd : first + window;
    for (std::size_t candidate = first + 1; candidate < windowEnd; ++candidate) {
      Row const& row = work[candidate];
      if (_featureData(row).empty() || placed.count(_fileUri(row)) != 0) continue;
      bool const joins = std::any_of(group.begin(), group.end(), [&](std::size_t member) {
        return _isClose(_featureData(row), _featureData(work[member]), threshold);
      });
      if (!joins) continue;
      placed.insert(_fileUri(row));
      rows.push_back(row);
      group.push_back(candidate);
    }
  }
  for (std::size_t tail = headEnd; tail < work.size(); ++tail)
    rows.push_back(std::move(work[tail]));
}

}  // namespace qor::tessiv::engine
