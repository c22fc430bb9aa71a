#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// Every registered photo, and those registered partially.
class AllInitializedPhotosResponse : public TypedResponse<AllInitializedPhotosResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, AllInitializedPhotosResponse,
    // every photo registered in the engine
    (in, std::vector<int>, photoIds)
    // those whose engine registration status is 2
    (in, std::vector<int>, incompletePhotoIds))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
