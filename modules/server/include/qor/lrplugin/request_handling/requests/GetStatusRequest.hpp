#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The state of the server.
class GetStatusRequest : public TypedRequest<GetStatusRequest> {};

}  // namespace qor::lrplugin::request_handling
