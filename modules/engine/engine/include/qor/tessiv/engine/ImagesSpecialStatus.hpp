#pragma once

#include <cstdint>

namespace qor::tessiv::engine {

// A special state of registered photos that can be listed. The SQL composer
// refuses any other value.
enum class ImagesSpecialStatus : std::uint32_t {
  SINGLE_REGION = 0,  // exactly one region relation: no region beyond the whole photo
  NOT_ANNOTATED = 1,  // no annotation relation at all
};

}  // namespace qor::tessiv::engine
