#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseRecords.hpp"

namespace qor::lrplugin::request_handling {

// The outcomes of the photos of the batches so far.
class PhotoAnalysisResponse : public TypedResponse<PhotoAnalysisResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, PhotoAnalysisResponse,
    (in, std::vector<PhotoAnalysisResult>, results))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
