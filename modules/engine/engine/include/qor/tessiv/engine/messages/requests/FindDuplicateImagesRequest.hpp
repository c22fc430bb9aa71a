#pragma once

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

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

  explicit FindDuplicateImagesRequest(bool const& asynchronous);
  // Copies the settings and shares the inputs with the source.
  FindDuplicateImagesRequest(FindDuplicateImagesRequest const& other);
  FindDuplicateImagesRequest& operator=(FindDuplicateImagesRequest const&) = delete;
  ~FindDuplicateImagesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(bool, asynchronous)
  // The feature whose compact binary codes are compared.
  QOR_MESSAGE_FIELD(std::string, bitcodeFeatureType)
  // The feature whose descriptors are compared.
  QOR_MESSAGE_FIELD(std::string, descriptorFeatureType)
  QOR_MESSAGE_FIELD(float, descriptorDistanceLimit, 0.0f)
  // Limit on the structural-similarity distance of thumbnails.
  QOR_MESSAGE_FIELD(float, ssimDistanceLimit, 0.0f)
  // Greatest Hamming distance of two codes.
  QOR_MESSAGE_FIELD(unsigned int, bitcodeDistanceLimit, 0u)
  QOR_MESSAGE_FIELD(FindDuplicatesMethod, findDuplicatesMethod, FindDuplicatesMethod::FAST)
  // How many bits of each code take part.
  QOR_MESSAGE_FIELD(unsigned int, numberOfBitsToUse, 0u)
  // Threads for the pairwise distances.
  QOR_MESSAGE_FIELD(unsigned int, numThreads, 0u)
  QOR_MESSAGE_SHARED(CustomIds, searchImages, setSearchImages, hasSearchImages)
  QOR_MESSAGE_SHARED(CustomIds, sourceImages, setSourceImages, hasSourceImages)
  QOR_MESSAGE_SHARED(CustomIds, destinationImages, setDestinationImages, hasDestinationImages)
  QOR_MESSAGE_SHARED(Thumbnails, thumbnailsForSsim, setThumbnailsForSsim, hasThumbnailsForSsim)
  QOR_MESSAGE_SHARED(Timestamps, timestamps, setTimestamps, hasTimestamps)
  // Groups found earlier, for refining.
  QOR_MESSAGE_SHARED(Clusters, clusters, setClusters, hasClusters)

  void setBitcodeFeatureType(std::string const& featureType) { bitcodeFeatureType_ = featureType; }
  void setDescriptorFeatureType(std::string const& featureType) {
    descriptorFeatureType_ = featureType;
  }
  void setDescriptorDistanceLimit(float const& limit) noexcept { descriptorDistanceLimit_ = limit; }
  void setSsimDistanceLimit(float const& limit) noexcept { ssimDistanceLimit_ = limit; }
  void setBitcodeDistanceLimit(unsigned int const& limit) noexcept {
    bitcodeDistanceLimit_ = limit;
  }
  void setFindDuplicatesMethod(FindDuplicatesMethod const& method) noexcept {
    findDuplicatesMethod_ = method;
  }
  void setNumberOfBitsToUse(unsigned int const& bits) noexcept { numberOfBitsToUse_ = bits; }
  void setNumThreads(unsigned int const& threads) noexcept { numThreads_ = threads; }
};

}  // namespace qor::tessiv::engine::messages
