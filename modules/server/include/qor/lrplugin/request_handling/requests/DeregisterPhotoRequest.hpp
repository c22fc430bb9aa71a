#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Removes one photo from the engine and the culling projects.
class DeregisterPhotoRequest : public TypedRequest<DeregisterPhotoRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, DeregisterPhotoRequest,
    // custom id
    (set, int, photoId, setPhotoId, 0))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
