#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/SharedRegion.hpp"

namespace qor::tessiv::engine::messages {

// Regions computed without storing them, per name.
class UnregisteredRegionsReply : public Reply {
 public:
  using UnregisteredRegions = std::unordered_map<std::string, std::vector<SharedRegion>>;

  ~UnregisteredRegionsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UnregisteredRegionsReply,
    (in, UnregisteredRegions, unregisteredRegions))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
