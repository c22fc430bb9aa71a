#pragma once

#include <deque>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/Thumbnail.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// Stored thumbnails of photos.
class ThumbnailsReply : public Reply {
 public:
  ~ThumbnailsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ThumbnailsReply,
    (in, std::deque<Thumbnail>, thumbnails))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
