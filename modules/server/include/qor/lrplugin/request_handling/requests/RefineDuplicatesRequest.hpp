#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Refines groups of duplicates by their thumbnails.
class RefineDuplicatesRequest : public TypedRequest<RefineDuplicatesRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, RefineDuplicatesRequest,
    (set, DuplicatesThreshold,                   threshold,      setThreshold,      DuplicatesThreshold::EXACT)
    // groups of custom ids
    (set, std::vector<std::vector<int>>,         searchPhotos,   setSearchPhotos)
    // per group, one thumbnail path per photo
    (set, std::vector<std::vector<std::string>>, thumbnailPaths, setThumbnailPaths))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
