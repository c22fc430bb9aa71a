#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Groups photos into clusters of similar content. Every map a constructor
// does not take stays empty.
class ImageClusteringRequest : public Request {
 public:
  // file URI -> capture time stamp
  using Timestamps = std::unordered_map<std::string, long>;
  // file URI or custom id -> cluster number fixed by the user
  using AssignmentsByFileUri = std::unordered_map<std::string, int>;
  using AssignmentsByCustomId = std::unordered_map<unsigned long long, int>;

  // Every registered photo.
  ImageClusteringRequest(std::string const& segmenterType, std::string const& featureType,
                         bool getCustomId, float userDefinedThreshold, unsigned int numIterations,
                         bool removeDuplicates);
  ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                         std::string const& segmenterType, std::string const& featureType,
                         bool getCustomId, float userDefinedThreshold, unsigned int numIterations,
                         bool removeDuplicates);
  ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                         std::string const& segmenterType, std::string const& featureType,
                         bool getCustomId, Timestamps const& timestamps, float userDefinedThreshold,
                         unsigned int numIterations, bool removeDuplicates);
  ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                         std::string const& segmenterType, std::string const& featureType,
                         bool getCustomId, Timestamps const& timestamps,
                         AssignmentsByFileUri const& userDefinedClusterAssignmentsFileUri,
                         float userDefinedThreshold, unsigned int numIterations,
                         bool removeDuplicates);
  ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                         std::string const& segmenterType, std::string const& featureType,
                         bool getCustomId, Timestamps const& timestamps,
                         AssignmentsByCustomId const& userDefinedClusterAssignmentsCustomId,
                         float userDefinedThreshold, unsigned int numIterations,
                         bool removeDuplicates);
  ~ImageClusteringRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<RegisteredImage>, registeredImages)
  QOR_MESSAGE_FIELD(std::string, segmenterType)
  QOR_MESSAGE_FIELD(std::string, featureType)
  // Name the photos by custom id in the reply.
  QOR_MESSAGE_FIELD(bool, getCustomId)
  QOR_MESSAGE_FIELD(Timestamps, timestamps)
  QOR_MESSAGE_FIELD(AssignmentsByFileUri, userDefinedClusterAssignmentsFileUri)
  QOR_MESSAGE_FIELD(AssignmentsByCustomId, userDefinedClusterAssignmentsCustomId)
  // NaN: none given; the feature's configured clustering threshold applies.
  QOR_MESSAGE_FIELD(float, userDefinedThreshold)
  QOR_MESSAGE_FIELD(unsigned int, numIterations)
  QOR_MESSAGE_FIELD(bool, removeDuplicates)
};

}  // namespace qor::tessiv::engine::messages
