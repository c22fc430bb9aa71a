#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The photos of the running batch not done yet.
class GetProcessingCountRequest : public TypedRequest<GetProcessingCountRequest> {};

}  // namespace qor::lrplugin::request_handling
