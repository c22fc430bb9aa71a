#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Stored regions named by region id.
class GetRegionsByIdsRequest : public Request {
 public:
  ~GetRegionsByIdsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetRegionsByIdsRequest,
    (in, std::vector<unsigned long long>, regionIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
