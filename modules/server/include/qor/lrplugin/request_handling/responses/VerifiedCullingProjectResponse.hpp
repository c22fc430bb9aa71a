#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingCluster.hpp"
#include "qor/lrplugin/model/CullingEnumerations.hpp"
#include "qor/lrplugin/request_handling/responses/ResponseList.hpp"

namespace qor::lrplugin::request_handling {

// A stored culling project compared with the clusters the plug-in shows.
class VerifiedCullingProjectResponse : public TypedResponse<VerifiedCullingProjectResponse> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, VerifiedCullingProjectResponse,
    // the photos stored for the project
    (in, std::vector<int>,                             projectPhotoIds)
    // the project's stored clusters that still have a counterpart, rebuilt
    (in, std::vector<model::CullingCluster>,           clusters)
    // photos the plug-in moved into a person cluster
    (in, std::vector<int>,                             changedPhotoIds)
    // photos of the request's clusters that the project does not hold
    (in, std::vector<int>,                             photoIdsNotInProject)
    // empty unless the request asked
    (in, std::vector<int>,                             photoIdsMissingExtendedAnalysis)
    // the kinds of clusters that no longer agree
    (in, std::vector<model::CullingSubcollectionType>, subcollectionTypes))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
