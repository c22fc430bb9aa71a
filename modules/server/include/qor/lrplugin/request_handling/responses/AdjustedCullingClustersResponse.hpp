#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingCluster.hpp"
#include "qor/lrplugin/model/CullingEnumerations.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// The clusters an adjustment formed again.
class AdjustedCullingClustersResponse : public TypedResponse<AdjustedCullingClustersResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, AdjustedCullingClustersResponse,
    // the kinds of clusters that the adjustment changed
    (in, std::vector<model::CullingSubcollectionType>, subcollectionTypes)
    (in, std::vector<model::CullingCluster>,           clusters))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
