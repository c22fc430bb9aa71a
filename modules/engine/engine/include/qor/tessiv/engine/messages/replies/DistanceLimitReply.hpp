#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// A distance limit in its raw and its normalised form.
class DistanceLimitReply : public Reply {
 public:
  ~DistanceLimitReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, DistanceLimitReply,
    (in, float, distanceLimit)
    (in, float, distanceLimitNormalized))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
