#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Records an update step.
class AddUpdateStepRequest : public TypedRequest<AddUpdateStepRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, AddUpdateStepRequest,
    (set, std::string, updateStep, setUpdateStep))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
