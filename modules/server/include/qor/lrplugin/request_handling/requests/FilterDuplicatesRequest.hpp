#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Filters groups of duplicates by file digests.
class FilterDuplicatesRequest : public TypedRequest<FilterDuplicatesRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, FilterDuplicatesRequest,
    // groups of custom ids
    (set, std::vector<std::vector<int>>,         searchPhotos, setSearchPhotos)
    // per group, one file path per photo
    (set, std::vector<std::vector<std::string>>, photoPaths,   setPhotoPaths))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
