#pragma once

#include <deque>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Registered photos, optionally filtered by annotations and custom ids, or
// (count mode) their number.
class GetImagesRequest : public Request {
 public:
  GetImagesRequest(unsigned int quantity, bool getThumbnail, bool getCustomId, bool randomize);
  // Count mode. Throws std::invalid_argument when getCount is false.
  explicit GetImagesRequest(bool getCount);
  ~GetImagesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(bool, getCount)
  // How many photos; 0 in count mode.
  QOR_MESSAGE_FIELD(unsigned int, quantity)
  QOR_MESSAGE_FIELD(bool, getThumbnail)
  QOR_MESSAGE_FIELD(bool, getCustomId)
  QOR_MESSAGE_FIELD(bool, randomize)
  QOR_MESSAGE_FIELD(bool, invertSortOrder, false)
  QOR_MESSAGE_FIELD(bool, useReSort, true)
  QOR_MESSAGE_TERM(annotations, setAnnotations, hasAnnotations)
  // Custom ids to search within.
  QOR_MESSAGE_OWNED(std::deque<unsigned long long>, searchImages, setSearchImages, hasSearchImages)

  void setInvertSortOrder(bool invertSortOrder) noexcept { invertSortOrder_ = invertSortOrder; }
  void setUseReSort(bool useReSort) noexcept { useReSort_ = useReSort; }
};

}  // namespace qor::tessiv::engine::messages
