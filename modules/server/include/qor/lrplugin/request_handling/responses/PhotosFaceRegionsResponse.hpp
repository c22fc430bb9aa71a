#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"

namespace qor::lrplugin::request_handling {

// The face regions of several photos.
class PhotosFaceRegionsResponse : public TypedResponse<PhotosFaceRegionsResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, PhotosFaceRegionsResponse,
    (in, std::vector<PhotoFaceRegionData>, faceRegions))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
