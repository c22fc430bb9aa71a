#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"

namespace qor::lrplugin::request_handling {

// The photos whose analysis failed.
class ErrorPhotosResponse : public TypedResponse<ErrorPhotosResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, ErrorPhotosResponse,
    (in, std::vector<ErrorPhoto>, errorPhotos))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
