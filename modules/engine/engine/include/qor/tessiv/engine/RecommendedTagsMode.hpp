#pragma once

#include <cstdint>

namespace qor::tessiv::engine {

// Where recommended tags come from. Only CALCULATE works without the
// database, and only CALCULATE accepts unregistered photos.
enum class RecommendedTagsMode : std::uint32_t {
  CALCULATE = 0,                    // computed by the taggers, nothing stored
  CALCULATE_AND_STORE = 1,          // computed and stored with the photo
  READ_OR_CALCULATE_AND_STORE = 2,  // read when stored, else computed and stored
  READ = 3,                         // read from the database only
};

}  // namespace qor::tessiv::engine
