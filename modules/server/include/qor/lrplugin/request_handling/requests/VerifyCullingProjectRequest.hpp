#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingCluster.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Compares the clusters the plug-in shows with a stored project.
class VerifyCullingProjectRequest : public TypedRequest<VerifyCullingProjectRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, VerifyCullingProjectRequest,
    (set, std::string,                        projectName,           setProjectName)
    // also report photos lacking the extended analysis
    (set, bool,                               checkExtendedAnalysis, setCheckExtendedAnalysis, false)
    // names may be empty
    (set, std::vector<model::CullingCluster>, clusters,              setClusters))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
