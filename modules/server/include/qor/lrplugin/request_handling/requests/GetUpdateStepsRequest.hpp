#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The recorded update steps.
class GetUpdateStepsRequest : public TypedRequest<GetUpdateStepsRequest> {};

}  // namespace qor::lrplugin::request_handling
