#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Every registered photo, and those registered only partially.
class GetAllInitializedPhotosRequest : public TypedRequest<GetAllInitializedPhotosRequest> {};

}  // namespace qor::lrplugin::request_handling
