#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingCluster.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// The clusters of a culling project.
class CullingClustersResponse : public TypedResponse<CullingClustersResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingClustersResponse,
    (in, std::vector<model::CullingCluster>, clusters))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
