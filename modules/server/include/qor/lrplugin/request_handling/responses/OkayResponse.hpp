#pragma once

#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// Success without data: the frame is the two header bytes.
class OkayResponse : public TypedResponse<OkayResponse> {};

}  // namespace qor::lrplugin::request_handling
