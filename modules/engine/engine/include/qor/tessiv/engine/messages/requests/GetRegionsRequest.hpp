#pragma once

#include <vector>

#include "qor/tessiv/engine/messages/detail/RegionFilterRequest.hpp"

namespace qor::tessiv::engine::messages {

// The stored regions of registered photos, optionally narrowed.
class GetRegionsRequest : public detail::RegionFilterRequest {
 public:
  explicit GetRegionsRequest(std::vector<RegisteredImage> const& registeredImages);
  explicit GetRegionsRequest(std::vector<RegisteredImage>&& registeredImages);
  ~GetRegionsRequest() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
