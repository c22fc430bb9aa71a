#pragma once

#include <unordered_map>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/SharedRegion.hpp"

namespace qor::tessiv::engine::messages {

// Stored regions by region id.
class RawRegionsReply : public Reply {
 public:
  // region id -> region
  using Regions = std::unordered_map<unsigned long long, SharedRegion>;

  ~RawRegionsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RawRegionsReply,
    (in, Regions, regions))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
