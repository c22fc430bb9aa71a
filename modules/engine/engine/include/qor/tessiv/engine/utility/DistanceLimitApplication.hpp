#pragma once

#include <cstdint>

namespace qor::tessiv::utility {

// What a distance limit is used for; each use has its own configured limits.
// The numbers match the engine API's.
enum class DistanceLimitApplication : std::uint32_t {
  IMAGE_RETRIEVAL = 0,   // similar photos
  TEXT_RETRIEVAL = 1,    // photos matching a text prompt
  IMAGE_CLUSTERING = 2,  // grouping photos into clusters
};

}  // namespace qor::tessiv::utility
