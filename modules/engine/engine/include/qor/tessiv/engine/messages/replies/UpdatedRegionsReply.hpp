#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The region ids that changed, per file URI.
class UpdatedRegionsReply : public Reply {
 public:
  // file URI -> old region id -> new region id
  using UpdatedRegions = std::map<std::string, std::map<unsigned long long, unsigned long long>>;

  ~UpdatedRegionsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdatedRegionsReply,
    (in, UpdatedRegions, updatedRegions))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
