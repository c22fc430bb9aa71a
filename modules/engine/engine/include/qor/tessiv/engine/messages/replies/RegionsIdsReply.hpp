#pragma once

#include <map>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The ids of the stored regions of registered photos.
class RegionsIdsReply : public Reply {
 public:
  using Regions = std::map<RegisteredImage, std::vector<unsigned long long>>;

  explicit RegionsIdsReply(Regions&& regions);
  ~RegionsIdsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(Regions, regions)
};

}  // namespace qor::tessiv::engine::messages
