#pragma once

#include <cstdint>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Starts a duplicate search.
class FindDuplicatesRequest : public TypedRequest<FindDuplicatesRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, FindDuplicatesRequest,
    // descriptors, else hash codes
    (set, bool,                       useAccurateAlgorithm, setUseAccurateAlgorithm, false)
    (set, DuplicatesThreshold,        threshold,            setThreshold,            DuplicatesThreshold::EXACT)
    // custom ids of the photos to search
    (set, std::vector<int>,           searchPhotos,         setSearchPhotos)
    // a second set of photos; may be empty
    (set, std::vector<int>,           sourceSearchPhotos,   setSourceSearchPhotos)
    // capture times: none, or one per photo of both lists
    (set, std::vector<std::uint32_t>, timestamps,           setTimestamps))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
