#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The distance limits of the similarity searches.
class GetDistanceLimitsRequest : public TypedRequest<GetDistanceLimitsRequest> {};

}  // namespace qor::lrplugin::request_handling
