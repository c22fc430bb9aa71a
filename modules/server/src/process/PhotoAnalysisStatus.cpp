/*
 * Collects finished photo analysis results behind one mutex: analysis threads append them one by
 * one, and a reader takes all of them at once, leaving the list empty, or asks how many wait.
 */
#include "qor/lrplugin/request_handling/PhotoAnalysisStatus.hpp"

#include <iterator>

namespace qor::lrplugin::request_handling {

void PhotoAnalysisStatus::addPhotoAnalysisResults(PhotoAnalysisResult const& result) {
  std::lock_guard<std::mutex> lock(mutex_);
  results_.push_back(result);
}

std::vector<PhotoAnalysisResult> PhotoAnalysisStatus::getAndDeletePhotoAnalysisResults() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Moving out and clearing under one lock means a concurrently added result lands in this take or
  // the next, never in both or in neither.
  std::vector<PhotoAnalysisResult> taken(std::make_move_iterator(results_.begin()),
                                         std::make_move_iterator(results_.end()));
  results_.clear();
  return taken;
}

std::uint32_t PhotoAnalysisStatus::getPhotoAnalysisResultsCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::uint32_t>(results_.size());
}

}  // namespace qor::lrplugin::request_handling
