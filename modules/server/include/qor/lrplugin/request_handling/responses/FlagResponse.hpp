#pragma once

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// One flag.
class FlagResponse : public TypedResponse<FlagResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, FlagResponse,
    (in, bool, flag))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
