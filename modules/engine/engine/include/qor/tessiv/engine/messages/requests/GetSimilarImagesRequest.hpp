#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "qor/tessiv/engine/ExampleImageList.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Registered photos similar to example photos or to a given descriptor, or
// (count mode) their number.
class GetSimilarImagesRequest : public Request {
 public:
  // feature type -> distance limit
  using DistanceLimits = std::map<std::string, float>;

  // From examples.
  GetSimilarImagesRequest(ExampleImageList&& examples, std::string const& segmenterType,
                          unsigned int limit, bool getThumbnail, bool useBitcodes,
                          bool getCustomId);
  // From examples, count mode. Throws std::invalid_argument when getCount is
  // false.
  GetSimilarImagesRequest(ExampleImageList&& examples, std::string const& segmenterType,
                          bool useBitcodes, bool getCount);
  // From a descriptor of one feature type, which becomes the only feature
  // type.
  GetSimilarImagesRequest(std::vector<float>&& featureData, std::string const& segmenterType,
                          std::string const& featureType, unsigned int limit, bool getThumbnail,
                          bool useBitcodes, bool getCustomId);
  // From a descriptor, count mode. Throws std::invalid_argument when getCount
  // is false.
  GetSimilarImagesRequest(std::vector<float>&& featureData, std::string const& segmenterType,
                          std::string const& featureType, bool useBitcodes, bool getCount);
  ~GetSimilarImagesRequest() override;
  DEFINE_VISITABLE()

  // Empty when built from a descriptor.
  QOR_MESSAGE_FIELD(ExampleImageList, positiveExampleImages)
  // Empty when built from examples.
  QOR_MESSAGE_FIELD(std::vector<float>, positiveExampleFeatureData)
  // The segmenter whose regions are compared.
  QOR_MESSAGE_FIELD(std::string, segmenterTypeToGetSimilarImagesFor)
  QOR_MESSAGE_FIELD(bool, getCount)
  // The greatest number of photos to return; 0 in count mode.
  QOR_MESSAGE_VALUE(unsigned int, limit)
  QOR_MESSAGE_FIELD(bool, getThumbnail)
  // Compare compact binary codes instead of descriptors.
  QOR_MESSAGE_FIELD(bool, useBitcodes)
  // Name the result photos by custom id.
  QOR_MESSAGE_FIELD(bool, getCustomId)
  QOR_MESSAGE_OWNED(ExampleImageList, negativeExampleImages, addNegativeExampleImages,
                    hasNegativeExampleImages)
  QOR_MESSAGE_TERM(annotations, setAnnotations, hasAnnotations)
  QOR_MESSAGE_OWNED(std::vector<std::string>, featureTypes, setFeatureTypes, hasFeatureTypes)
  QOR_MESSAGE_OWNED(DistanceLimits, distanceLimits, setDistanceLimits, hasDistanceLimits)
  // Custom ids to search within.
  QOR_MESSAGE_OWNED(std::deque<unsigned long long>, searchImages, setSearchImages, hasSearchImages)

  // Keeps an existing limit for the feature type: the first limit wins.
  void addDistanceLimit(std::string const& featureType, float const& limit);

 private:
  GetSimilarImagesRequest(ExampleImageList&& examples, std::vector<float>&& featureData,
                          std::string const& segmenterType, bool getCount, unsigned int limit,
                          bool getThumbnail, bool useBitcodes, bool getCustomId);
};

}  // namespace qor::tessiv::engine::messages
