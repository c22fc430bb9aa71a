#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Optimises the engine database.
class OptimizeDatabaseRequest : public TypedRequest<OptimizeDatabaseRequest> {};

}  // namespace qor::lrplugin::request_handling
