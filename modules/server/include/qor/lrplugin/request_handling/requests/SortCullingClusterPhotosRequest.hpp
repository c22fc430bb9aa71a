#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingEnumerations.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Sorts the photos of a cluster by criteria.
class SortCullingClusterPhotosRequest : public TypedRequest<SortCullingClusterPhotosRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, SortCullingClusterPhotosRequest,
    (set, std::string,                               projectName,       setProjectName)
    (set, std::string,                               clusterName,       setClusterName)
    // not validated here
    (set, model::CullingSubcollectionType,           subcollectionType, setSubcollectionType)
    (set, std::vector<int>,                          photoIds,          setPhotoIds)
    // most important first; not validated here
    (set, std::vector<model::PhotoSortingCriterion>, sortingCriteria,   setSortingCriteria))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
