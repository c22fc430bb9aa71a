#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Photos with a face like a descriptor of the external face extractor.
class GetPhotosByFaceFeaturesRequest : public TypedRequest<GetPhotosByFaceFeaturesRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, GetPhotosByFaceFeaturesRequest,
    // answer with the number of matches only
    (set, bool,                      getCount,     setGetCount,     false)
    (set, std::uint32_t,             limit,        setLimit,        0)
    // tag filter
    (set, std::vector<std::string>,  tags,         setTags)
    // one face descriptor; byte b stands for -1 when 0, else (b - 1) / 100
    (set, std::vector<std::uint8_t>, faceFeatures, setFaceFeatures)
    // custom ids of the photos to search within
    (set, std::vector<int>,          photoIds,     setPhotoIds))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
