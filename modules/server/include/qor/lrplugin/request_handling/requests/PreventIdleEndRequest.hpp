#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Lets the machine sleep again.
class PreventIdleEndRequest : public TypedRequest<PreventIdleEndRequest> {};

}  // namespace qor::lrplugin::request_handling
