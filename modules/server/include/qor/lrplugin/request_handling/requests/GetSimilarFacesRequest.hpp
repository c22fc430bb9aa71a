#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Photos showing faces similar to example faces.
class GetSimilarFacesRequest : public TypedRequest<GetSimilarFacesRequest> {
 public:
  // example photo -> its face regions that serve as examples; the first list of a photo stays
  using RegionIdsByPhoto = std::map<int, std::vector<int>>;

  // clang-format off
  QOR_PLAIN_DATA(public, GetSimilarFacesRequest,
    (set,    std::uint32_t,            limit,            setLimit,           0)
    // first tag filter, all required
    (set,    std::vector<std::string>, filterTags,       setFilterTags)
    // second tag filter, first group
    (set,    std::vector<std::string>, tags,             setTags)
    // 1: any one tag of `tags` suffices; any other value: all of them
    (set,    std::uint8_t,             tagMode,          setTagMode,         0)
    // keywords that a result must not carry
    (set,    std::vector<std::string>, excludedTags,     setExcludedTags)
    // 1 and 2: the two ways of combining several example faces
    (set,    int,                      conjunction,      setConjunction,     0)
    (set,    float,                    distanceLimit,    setDistanceLimit,   -1.0f)
    // custom ids of the example photos
    (set,    std::vector<int>,         examplePhotoIds,  setExamplePhotoIds)
    // an example photo without an entry contributes all its frontal faces
    (insert, RegionIdsByPhoto,         regionIdsByPhoto, addRegionIds)
    // custom ids of the photos to search within
    (set,    std::vector<int>,         photoIds,         setPhotoIds))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
