#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// Keywords with their confidences.
class KeywordsWithConfidenceResponse : public TypedResponse<KeywordsWithConfidenceResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, KeywordsWithConfidenceResponse,
    (in, std::vector<std::string>, keywords)
    // parallel to keywords
    (in, std::vector<float>,       confidences))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
