#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// One id.
class IdReply : public Reply {
 public:
  ~IdReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, IdReply,
    (in, unsigned long long, id))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
