#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// The face regions of several photos.
class GetPhotosFaceRegionsRequest : public TypedRequest<GetPhotosFaceRegionsRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, GetPhotosFaceRegionsRequest,
    (set, std::vector<int>, photoIds, setPhotoIds))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
