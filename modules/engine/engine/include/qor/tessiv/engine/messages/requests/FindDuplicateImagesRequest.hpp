#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/FindDuplicatesMethod.hpp"
#include "qor/tessiv/engine/ImageResult.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Groups of duplicate photos. May run as an asynchronous task, which gets a
// copy of the request: the copy shares the bulky inputs (the lists, maps and
// clusters) instead of duplicating them, and a setter called on either side
// afterwards is seen by both. No range is enforced here.
class FindDuplicateImagesRequest : public Request {
 public:
  using CustomIds = std::deque<unsigned long long>;
  // custom id -> the encoded thumbnail bytes
  using Thumbnails = std::unordered_map<unsigned long long, std::string>;
  // custom id -> capture time stamp
  using Timestamps = std::unordered_map<unsigned long long, long>;
  using Clusters = std::vector<std::vector<DuplicateImageResult>>;

  // Copies the settings and shares the inputs with the source.
  FindDuplicateImagesRequest(FindDuplicateImagesRequest const& other);
  FindDuplicateImagesRequest& operator=(FindDuplicateImagesRequest const&) = delete;
  ~FindDuplicateImagesRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, FindDuplicateImagesRequest,
    (in,     bool,                 asynchronous)
    // The feature whose compact binary codes are compared.
    (set,    std::string,          bitcodeFeatureType,      setBitcodeFeatureType)
    // The feature whose descriptors are compared.
    (set,    std::string,          descriptorFeatureType,   setDescriptorFeatureType)
    (set,    float,                descriptorDistanceLimit, setDescriptorDistanceLimit, 0.0f)
    // Limit on the structural-similarity distance of thumbnails.
    (set,    float,                ssimDistanceLimit,       setSsimDistanceLimit, 0.0f)
    // Greatest Hamming distance of two codes.
    (set,    unsigned int,         bitcodeDistanceLimit,    setBitcodeDistanceLimit, 0u)
    (set,    FindDuplicatesMethod, findDuplicatesMethod,
                                   setFindDuplicatesMethod, FindDuplicatesMethod::FAST)
    // How many bits of each code take part.
    (set,    unsigned int,         numberOfBitsToUse,       setNumberOfBitsToUse, 0u)
    // Threads for the pairwise distances.
    (set,    unsigned int,         numThreads,              setNumThreads, 0u)
    (shared, CustomIds,            searchImages,            setSearchImages, hasSearchImages)
    (shared, CustomIds,            sourceImages,            setSourceImages, hasSourceImages)
    (shared, CustomIds,            destinationImages,
                                   setDestinationImages, hasDestinationImages)
    (shared, Thumbnails,           thumbnailsForSsim,
                                   setThumbnailsForSsim, hasThumbnailsForSsim)
    (shared, Timestamps,           timestamps,              setTimestamps, hasTimestamps)
    // Groups found earlier, for refining.
    (shared, Clusters,             clusters,                setClusters, hasClusters))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
