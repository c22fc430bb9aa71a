#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The stored culling projects.
class GetCullingProjectsRequest : public TypedRequest<GetCullingProjectsRequest> {};

}  // namespace qor::lrplugin::request_handling
