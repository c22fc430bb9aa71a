#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Removes the culling projects the plug-in no longer has.
class CullingConsistencyCheckRequest : public TypedRequest<CullingConsistencyCheckRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingConsistencyCheckRequest,
    // the projects the plug-in still has
    (set, std::vector<std::string>, projectNames, setProjectNames))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
