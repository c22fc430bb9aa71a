#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Photos matching a free-text prompt.
class GetPhotosByTextPromptRequest : public TypedRequest<GetPhotosByTextPromptRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, GetPhotosByTextPromptRequest,
    // the prompt
    (set, std::string,      text,           setText)
    // 1 as it is, 2 translated first
    (set, int,              language,       setLanguage,       1)
    (set, std::uint32_t,    limit,          setLimit,          0)
    (set, float,            distanceLimit,  setDistanceLimit,  -1.0f)
    // the photos to search within
    (set, std::vector<int>, searchPhotoIds, setSearchPhotoIds))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
