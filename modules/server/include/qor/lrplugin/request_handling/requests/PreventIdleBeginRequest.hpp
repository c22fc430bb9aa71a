#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Keeps the machine awake from now on.
class PreventIdleBeginRequest : public TypedRequest<PreventIdleBeginRequest> {};

}  // namespace qor::lrplugin::request_handling
