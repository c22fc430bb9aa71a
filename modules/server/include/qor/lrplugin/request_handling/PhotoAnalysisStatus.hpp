#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"

namespace qor::lrplugin::request_handling {

// The results of analysed photos, oldest first, until the plug-in collects
// them. `main` creates the one store of the process; the batch processor adds
// to it and the handlers read it, from any thread; its own mutex guards it.
class PhotoAnalysisStatus {
 public:
  void addPhotoAnalysisResults(PhotoAnalysisResult const& result);
  // Every stored result, oldest first; the store is empty afterwards.
  std::vector<PhotoAnalysisResult> getAndDeletePhotoAnalysisResults();
  std::uint32_t getPhotoAnalysisResultsCount() const;

 private:
  std::deque<PhotoAnalysisResult> results_;
  mutable std::mutex mutex_;
};

}  // namespace qor::lrplugin::request_handling
