#pragma once

#include <deque>

#include "qor/tessiv/engine/ErrorImage.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The photos that failed to load.
class ErrorImagesReply : public Reply {
 public:
  explicit ErrorImagesReply(std::deque<ErrorImage> const& errorImages);
  ~ErrorImagesReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::deque<ErrorImage>, errorImages)
};

}  // namespace qor::tessiv::engine::messages
