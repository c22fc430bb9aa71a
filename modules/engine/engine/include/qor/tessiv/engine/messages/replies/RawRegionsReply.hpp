#pragma once

#include <unordered_map>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"
#include "qor/tessiv/engine/messages/detail/SharedRegion.hpp"

namespace qor::tessiv::engine::messages {

// Stored regions by region id.
class RawRegionsReply : public Reply {
 public:
  // region id -> region
  using Regions = std::unordered_map<unsigned long long, SharedRegion>;

  explicit RawRegionsReply(Regions&& regions);
  ~RawRegionsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(Regions, regions)
};

}  // namespace qor::tessiv::engine::messages
