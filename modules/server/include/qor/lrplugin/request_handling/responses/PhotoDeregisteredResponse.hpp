#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// The photo that was deregistered.
class PhotoDeregisteredResponse : public TypedResponse<PhotoDeregisteredResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, PhotoDeregisteredResponse,
    (in, int, photoId))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
