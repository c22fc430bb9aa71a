#pragma once

#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// Example faces and the similar photos found for them.
class SimilarFacesResponse : public TypedResponse<SimilarFacesResponse> {
 public:
  // (photo id, region id)
  using Faces = std::vector<std::pair<int, int>>;

  // clang-format off
  QOR_PLAIN_DATA(public, SimilarFacesResponse,
    // (photo id, low 32 bits of the region id) of the example faces; empty when
    // all examples were searched together
    (in, Faces,                         faces)
    // one group per example face, or one group
    (in, std::vector<std::vector<int>>, photoIdGroups))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
