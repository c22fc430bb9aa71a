#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The stored configuration of a culling project.
class GetCullingProjectConfigurationRequest
    : public TypedRequest<GetCullingProjectConfigurationRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, GetCullingProjectConfigurationRequest,
    (set, std::string, projectName, setProjectName))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
