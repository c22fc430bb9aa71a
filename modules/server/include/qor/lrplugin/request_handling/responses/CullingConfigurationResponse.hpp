#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// The stored configuration of a culling project.
class CullingConfigurationResponse : public TypedResponse<CullingConfigurationResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingConfigurationResponse,
    (in, model::CullingConfiguration, configuration))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
