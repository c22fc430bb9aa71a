#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Brings Lightroom to the front.
class BringToFrontRequest : public TypedRequest<BringToFrontRequest> {};

}  // namespace qor::lrplugin::request_handling
