#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingCluster.hpp"
#include "qor/lrplugin/model/CullingConfiguration.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Selects photos per scene automatically.
class CullingSmartSelectionRequest : public TypedRequest<CullingSmartSelectionRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingSmartSelectionRequest,
    (set, std::string,                        projectName,   setProjectName)
    (set, model::CullingConfiguration,        configuration, setConfiguration)
    // names never empty
    (set, std::vector<model::CullingCluster>, clusters,      setClusters))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
