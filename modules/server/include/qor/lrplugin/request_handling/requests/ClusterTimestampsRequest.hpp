#pragma once

#include <cstdint>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Clusters photos by capture time.
class ClusterTimestampsRequest : public TypedRequest<ClusterTimestampsRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, ClusterTimestampsRequest,
    (set, float,                      threshold,          setThreshold,          0.0f)
    // custom ids of the photos to cluster
    (set, std::vector<int>,           searchPhotos,       setSearchPhotos)
    // a second set of photos; may be empty
    (set, std::vector<int>,           sourceSearchPhotos, setSourceSearchPhotos)
    // one per photo of both lists
    (set, std::vector<std::uint32_t>, timestamps,         setTimestamps))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
