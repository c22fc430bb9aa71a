#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The photos whose analysis failed.
class GetErrorPhotosRequest : public TypedRequest<GetErrorPhotosRequest> {};

}  // namespace qor::lrplugin::request_handling
