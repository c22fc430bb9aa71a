#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Initialises the engine when the server started without it.
class ReinitializeApiRequest : public TypedRequest<ReinitializeApiRequest> {};

}  // namespace qor::lrplugin::request_handling
