#pragma once

#include <cstdint>

namespace qor::tessiv::engine {

// The algorithm of a duplicate search. The duplicate-search handler refuses
// any other value.
enum class FindDuplicatesMethod : std::uint32_t {
  FAST = 0,                 // the fast search
  ACCURATE = 1,             // the accurate search
  BITCODE_CLUSTERS = 2,     // clusters by compact binary codes
  DESCRIPTOR_CLUSTERS = 3,  // clusters by descriptors
  REFINE_CLUSTERS = 4,      // refines the clusters given with the request
};

}  // namespace qor::tessiv::engine
