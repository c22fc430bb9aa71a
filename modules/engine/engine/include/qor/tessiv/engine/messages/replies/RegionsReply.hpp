#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/SharedRegion.hpp"

namespace qor::tessiv::engine::messages {

// The stored regions of registered photos, per segmenter.
class RegionsReply : public Reply {
 public:
  // (region id, region)
  using StoredRegions = std::vector<std::pair<unsigned long long, SharedRegion>>;
  // photo -> segmenter type -> its stored regions
  using Regions = std::map<RegisteredImage, std::unordered_map<std::string, StoredRegions>>;

  ~RegionsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RegionsReply,
    (in, Regions, regions))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
