#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingProjectInfo.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// The stored culling projects.
class CullingProjectsResponse : public TypedResponse<CullingProjectsResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingProjectsResponse,
    (in, std::vector<model::CullingProjectInfo>, projects))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
