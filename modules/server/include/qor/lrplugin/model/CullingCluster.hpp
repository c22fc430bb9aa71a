#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingEnumerations.hpp"

namespace qor::lrplugin::model {

// One cluster (subcollection) of a culling project. A value type: copied and
// moved freely, owned by whoever holds it.
class CullingCluster {
 public:
  // photo id -> id of the region that put the photo into the cluster
  using PhotoRegionIds = std::unordered_map<int, int>;

  // clang-format off
  QOR_PLAIN_DATA(public, CullingCluster,
    // the name shown in Lightroom
    (in, std::string,              name)
    (in, CullingSubcollectionType, subcollectionType)
    // in presentation order
    (in, std::vector<int>,         photoIds)
    // a face region in people clusters; empty for the other kinds
    (in, PhotoRegionIds,           photoRegionIds)
    // the user has given the cluster a name of their own
    (in, bool,                     renamed))
  // clang-format on

  bool operator==(CullingCluster const&) const = default;
};

}  // namespace qor::lrplugin::model
