#pragma once

#include <deque>

#include "qor/tessiv/engine/Thumbnail.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Stored thumbnails of photos.
class ThumbnailsReply : public Reply {
 public:
  explicit ThumbnailsReply(std::deque<Thumbnail> const& thumbnails);
  ~ThumbnailsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::deque<Thumbnail>, thumbnails)
};

}  // namespace qor::tessiv::engine::messages
