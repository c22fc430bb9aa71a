#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// Photo ids, in the order the handler gives them.
class PhotosResponse : public TypedResponse<PhotosResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, PhotosResponse,
    (in, std::vector<int>, photoIds))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
