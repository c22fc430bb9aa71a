#pragma once

#include <map>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The ids of the stored regions of registered photos.
class RegionsIdsReply : public Reply {
 public:
  using Regions = std::map<RegisteredImage, std::vector<unsigned long long>>;

  ~RegionsIdsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RegionsIdsReply,
    (in, Regions, regions))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
