#pragma once

#include <deque>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ErrorImage.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The photos that failed to load.
class ErrorImagesReply : public Reply {
 public:
  ~ErrorImagesReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ErrorImagesReply,
    (in, std::deque<ErrorImage>, errorImages))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
