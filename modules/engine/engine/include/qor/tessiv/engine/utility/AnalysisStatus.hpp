#pragma once

#include <cstdint>

namespace qor::tessiv::utility {

// How far a photo has been analysed, stored as the integer images.analysis_status.
// The engine records only store, read and pass it on; 1 and 2 count as analysed.
enum AnalysisStatus : std::uint32_t {
  ANALYSIS_STATUS_NOT_ANALYZED = 0,  // registered without analysis
  ANALYSIS_STATUS_ANALYZED = 1,      // analysed (possibly partially) when registered or completed
  ANALYSIS_STATUS_ANALYZED_BEFORE_STATUS = 2,  // analysed before the column existed (schema step)
};

}  // namespace qor::tessiv::utility
