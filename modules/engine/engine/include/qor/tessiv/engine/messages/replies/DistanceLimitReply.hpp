#pragma once

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// A distance limit in its raw and its normalised form.
class DistanceLimitReply : public Reply {
 public:
  DistanceLimitReply(float const& distanceLimit, float const& distanceLimitNormalized);
  ~DistanceLimitReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(float, distanceLimit)
  QOR_MESSAGE_FIELD(float, distanceLimitNormalized)
};

}  // namespace qor::tessiv::engine::messages
