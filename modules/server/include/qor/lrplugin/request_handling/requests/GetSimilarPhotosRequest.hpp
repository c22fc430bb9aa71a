#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Photos similar to example photos, given by custom id or by file.
class GetSimilarPhotosRequest : public TypedRequest<GetSimilarPhotosRequest> {
 public:
  // custom ids of the examples, or their file URIs or paths
  using ExamplePhotos = std::variant<std::vector<int>, std::vector<std::string>>;

  // clang-format off
  QOR_PLAIN_DATA(public, GetSimilarPhotosRequest,
    // most results to return
    (set, std::uint32_t,            limit,         setLimit,         0)
    // 1 scene-embedding features, 2 colour-histogram features
    (set, int,                      searchMode,    setSearchMode,    0)
    (set, float,                    distanceLimit, setDistanceLimit, -1.0f)
    // tag names that a result must all carry
    (set, std::vector<std::string>, tags,          setTags)
    // custom ids (selector 1) or file URIs and paths (any other selector)
    (set, ExamplePhotos,            examplePhotos, setExamplePhotos)
    // custom ids of the photos to search within
    (set, std::vector<int>,         photoIds,      setPhotoIds)
    // compare hash codes instead of descriptors
    (set, bool,                     useBitcodes,   setUseBitcodes,   false))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
