#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"
#include "qor/tessiv/engine/messages/detail/SharedRegion.hpp"

namespace qor::tessiv::engine::messages {

// The stored regions of registered photos, per segmenter.
class RegionsReply : public Reply {
 public:
  // (region id, region)
  using StoredRegions = std::vector<std::pair<unsigned long long, SharedRegion>>;
  // photo -> segmenter type -> its stored regions
  using Regions = std::map<RegisteredImage, std::unordered_map<std::string, StoredRegions>>;

  explicit RegionsReply(Regions&& regions);
  ~RegionsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(Regions, regions)
};

}  // namespace qor::tessiv::engine::messages
