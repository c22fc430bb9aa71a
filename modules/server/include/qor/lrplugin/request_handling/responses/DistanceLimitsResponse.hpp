#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"

namespace qor::lrplugin::request_handling {

// The distance limits of the similarity searches.
class DistanceLimitsResponse : public TypedResponse<DistanceLimitsResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, DistanceLimitsResponse,
    (in, std::vector<DistanceLimitEntry>, distanceLimits))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
