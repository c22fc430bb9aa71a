#pragma once

#include <vector>

#include "qor/tessiv/engine/messages/detail/RegionFilterRequest.hpp"

namespace qor::tessiv::engine::messages {

// The ids of the stored regions of registered photos, optionally narrowed.
class GetRegionsIdsRequest : public detail::RegionFilterRequest {
 public:
  explicit GetRegionsIdsRequest(std::vector<RegisteredImage> const& registeredImages);
  explicit GetRegionsIdsRequest(std::vector<RegisteredImage>&& registeredImages);
  ~GetRegionsIdsRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
