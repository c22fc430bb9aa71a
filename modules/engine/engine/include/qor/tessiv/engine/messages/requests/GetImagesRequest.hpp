#pragma once

#include <deque>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Registered photos, optionally filtered by annotations and custom ids, or
// (count mode) their number.
class GetImagesRequest : public Request {
 public:
  using CustomIds = std::deque<unsigned long long>;

  GetImagesRequest(unsigned int quantity, bool getThumbnail, bool getCustomId, bool randomize);
  // Count mode. Throws std::invalid_argument when getCount is false.
  explicit GetImagesRequest(bool getCount);
  ~GetImagesRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, GetImagesRequest,
    (in,    bool,         getCount)
    // How many photos; 0 in count mode.
    (in,    unsigned int, quantity)
    (in,    bool,         getThumbnail)
    (in,    bool,         getCustomId)
    (in,    bool,         randomize)
    (set,   bool,         invertSortOrder, setInvertSortOrder, false)
    (set,   bool,         useReSort,       setUseReSort, true)
    (term,                annotations,     setAnnotations, hasAnnotations)
    // Custom ids to search within.
    (owned, CustomIds,    searchImages,    setSearchImages, hasSearchImages))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
