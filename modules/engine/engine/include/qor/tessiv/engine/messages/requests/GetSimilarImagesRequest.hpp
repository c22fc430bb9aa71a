#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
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
  using CustomIds = std::deque<unsigned long long>;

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

  // clang-format off
  QOR_PLAIN_DATA(private, GetSimilarImagesRequest,
    // Empty when built from a descriptor.
    (in,      ExampleImageList,         positiveExampleImages)
    // Empty when built from examples.
    (in,      std::vector<float>,       positiveExampleFeatureData)
    // The segmenter whose regions are compared.
    (in,      std::string,              segmenterTypeToGetSimilarImagesFor)
    (in,      bool,                     getCount)
    // The greatest number of photos to return; 0 in count mode.
    (in_copy, unsigned int,             limit)
    (in,      bool,                     getThumbnail)
    // Compare compact binary codes instead of descriptors.
    (in,      bool,                     useBitcodes)
    // Name the result photos by custom id.
    (in,      bool,                     getCustomId)
    // The setter replaces the list: the last call wins.
    (owned,   ExampleImageList,         negativeExampleImages,
                                        addNegativeExampleImages, hasNegativeExampleImages)
    (term,                              annotations,           setAnnotations, hasAnnotations)
    (owned,   std::vector<std::string>, featureTypes,          setFeatureTypes, hasFeatureTypes)
    (owned,   DistanceLimits,           distanceLimits,        setDistanceLimits, hasDistanceLimits)
    // Custom ids to search within.
    (owned,   CustomIds,                searchImages,          setSearchImages, hasSearchImages))
  // clang-format on

  // Keeps an existing limit for the feature type: the first limit wins.
  void addDistanceLimit(std::string const& featureType, float const& limit);
};

}  // namespace qor::tessiv::engine::messages
