#pragma once

#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Every tag with the number of its photos.
class GetAllTagsRequest : public TypedRequest<GetAllTagsRequest> {};

}  // namespace qor::lrplugin::request_handling
