#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// The recorded update steps.
class UpdateStepsResponse : public TypedResponse<UpdateStepsResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, UpdateStepsResponse,
    (in, std::vector<std::string>, updateSteps))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
