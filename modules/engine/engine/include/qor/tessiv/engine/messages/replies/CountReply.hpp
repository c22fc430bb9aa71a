#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// A number of items.
class CountReply : public Reply {
 public:
  ~CountReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, CountReply,
    (in, unsigned long long, count))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
