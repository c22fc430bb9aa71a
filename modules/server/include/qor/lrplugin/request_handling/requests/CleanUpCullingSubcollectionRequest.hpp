#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingEnumerations.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Deletes the clusters of one kind that the plug-in no longer keeps.
class CleanUpCullingSubcollectionRequest : public TypedRequest<CleanUpCullingSubcollectionRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CleanUpCullingSubcollectionRequest,
    (set, std::string,                     projectName,       setProjectName)
    // not validated here
    (set, model::CullingSubcollectionType, subcollectionType, setSubcollectionType)
    // the clusters of that kind that the plug-in keeps
    (set, std::vector<std::string>,        clusterNames,      setClusterNames))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
