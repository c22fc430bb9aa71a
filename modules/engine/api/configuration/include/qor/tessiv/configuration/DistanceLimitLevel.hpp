#pragma once

#include <cstdint>

namespace qor::tessiv::utility {

// Which of a feature's configured distance limits is meant. The numbers match
// the engine API's and the level texts of the thresholds file; values outside
// 1 to 3 are refused by the API before they reach the engine.
enum class DistanceLimitLevel : std::uint32_t {
  LOOSE = 1,        // the widest limit ("loose")
  DEFAULT = 2,      // the limit between the two others ("default")
  RESTRICTIVE = 3,  // the narrowest limit ("restrictive")
};

}  // namespace qor::tessiv::utility
