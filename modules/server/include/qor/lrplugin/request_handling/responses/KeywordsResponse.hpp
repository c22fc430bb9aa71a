#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// Keywords with the number of their photos.
class KeywordsResponse : public TypedResponse<KeywordsResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, KeywordsResponse,
    (in, std::vector<std::string>,   keywords)
    // parallel to keywords
    (in, std::vector<std::uint32_t>, counts))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
