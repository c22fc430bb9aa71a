#pragma once

#include <cstdint>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// One count.
class CountResponse : public TypedResponse<CountResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CountResponse,
    (in, std::uint32_t, count))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
