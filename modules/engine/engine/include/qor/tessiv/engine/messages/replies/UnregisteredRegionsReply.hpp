#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"
#include "qor/tessiv/engine/messages/detail/SharedRegion.hpp"

namespace qor::tessiv::engine::messages {

// Regions computed without storing them, per name.
class UnregisteredRegionsReply : public Reply {
 public:
  using UnregisteredRegions = std::unordered_map<std::string, std::vector<SharedRegion>>;

  explicit UnregisteredRegionsReply(UnregisteredRegions&& unregisteredRegions);
  ~UnregisteredRegionsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(UnregisteredRegions, unregisteredRegions)
};

}  // namespace qor::tessiv::engine::messages
