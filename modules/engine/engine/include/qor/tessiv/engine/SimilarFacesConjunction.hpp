#pragma once

#include <cstdint>

namespace qor::tessiv::engine {

// How the example faces of a face search combine. The face-search handler
// refuses any other value.
enum class SimilarFacesConjunction : std::uint32_t {
  AND = 0,  // photos showing a face like each example
  OR = 1,   // photos showing a face like any example
};

}  // namespace qor::tessiv::engine
