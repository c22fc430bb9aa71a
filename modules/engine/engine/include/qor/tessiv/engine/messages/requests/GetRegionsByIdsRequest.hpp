#pragma once

#include <vector>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Stored regions named by region id.
class GetRegionsByIdsRequest : public Request {
 public:
  explicit GetRegionsByIdsRequest(std::vector<unsigned long long> const& regionIds);
  ~GetRegionsByIdsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<unsigned long long>, regionIds)
};

}  // namespace qor::tessiv::engine::messages
