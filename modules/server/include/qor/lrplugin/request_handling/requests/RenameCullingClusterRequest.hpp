#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingEnumerations.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Gives a cluster of a project a name of the user's own.
class RenameCullingClusterRequest : public TypedRequest<RenameCullingClusterRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, RenameCullingClusterRequest,
    (set, std::string,                     projectName,       setProjectName)
    // not validated here
    (set, model::CullingSubcollectionType, subcollectionType, setSubcollectionType)
    // the cluster's present name
    (set, std::string,                     oldName,           setOldName)
    (set, std::string,                     newName,           setNewName))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
