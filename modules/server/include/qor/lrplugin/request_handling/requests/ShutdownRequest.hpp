#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Stops the server.
class ShutdownRequest : public TypedRequest<ShutdownRequest> {};

}  // namespace qor::lrplugin::request_handling
