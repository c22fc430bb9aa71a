#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The tags of one photo.
class GetPhotoTagsRequest : public TypedRequest<GetPhotoTagsRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, GetPhotoTagsRequest,
    // custom id
    (set, int, photoId, setPhotoId, 0))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
