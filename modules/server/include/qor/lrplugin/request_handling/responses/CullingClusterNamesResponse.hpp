#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// Names of culling clusters.
class CullingClusterNamesResponse : public TypedResponse<CullingClusterNamesResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingClusterNamesResponse,
    (in, std::vector<std::string>, clusterNames))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
