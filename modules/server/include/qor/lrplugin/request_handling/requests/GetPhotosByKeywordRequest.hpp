#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Photos matching a keyword expression.
class GetPhotosByKeywordRequest : public TypedRequest<GetPhotosByKeywordRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, GetPhotosByKeywordRequest,
    // answer with the number of matches only
    (set, bool,                     getCount,        setGetCount,        false)
    (set, bool,                     invertSortOrder, setInvertSortOrder, false)
    (set, bool,                     useReSort,       setUseReSort,       true)
    // most results to return
    (set, std::uint32_t,            limit,           setLimit,           0)
    // first tag group
    (set, std::vector<std::string>, tags,            setTags)
    // 1: any one tag of `tags` suffices; any other value: all of them
    (set, std::uint8_t,             tagMode,         setTagMode,         0)
    // keywords that a result must not carry
    (set, std::vector<std::string>, excludedTags,    setExcludedTags)
    // custom ids of the photos to search within
    (set, std::vector<int>,         photoIds,        setPhotoIds))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
