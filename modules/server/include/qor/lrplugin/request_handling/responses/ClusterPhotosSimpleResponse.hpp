#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"

namespace qor::lrplugin::request_handling {

// Clusters of photo ids and the photos that failed.
class ClusterPhotosSimpleResponse : public TypedResponse<ClusterPhotosSimpleResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, ClusterPhotosSimpleResponse,
    (in, std::vector<std::vector<int>>,   clusters)
    (in, std::vector<ClusterPhotosError>, errors))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
