#pragma once

#include <cstdint>

namespace qor::tessiv::engine {

// How a partial update treats the annotations of the taggers. The update
// handler refuses any other value.
enum class TaggerUpdateAnnotationsMode : std::uint32_t {
  // Run the requested taggers again; remove the annotations of the taggers
  // named for removal. The default.
  UPDATE_REQUESTED_TAGGERS = 0,
  // Run only the excluded taggers again and keep the annotations of every
  // other tagger.
  KEEP_ALL_BUT_EXCLUDED = 1,
};

}  // namespace qor::tessiv::engine
