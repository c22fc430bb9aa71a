#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Compares the photos the plug-in knows with those the engine holds.
class ConsistencyCheckRequest : public TypedRequest<ConsistencyCheckRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, ConsistencyCheckRequest,
    // the custom ids that the plug-in knows
    (set, std::vector<int>, photoIds, setPhotoIds))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
