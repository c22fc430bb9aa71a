#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"

namespace qor::lrplugin::request_handling {

// The face regions of one photo.
class FaceRegionsResponse : public TypedResponse<FaceRegionsResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, FaceRegionsResponse,
    (in, std::vector<FaceRegionData>, faceRegions))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
