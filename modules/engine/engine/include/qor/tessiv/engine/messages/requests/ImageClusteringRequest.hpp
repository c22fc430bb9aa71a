/*
 * Request to group photos into clusters of similar content, carried as plain data to the code that
 * handles it. Its five constructors take growing amounts of input: no photo list, a list of
 * registered photos, that list plus capture time stamps, and finally also cluster numbers fixed by
 * the user, keyed either by file URI or by custom id. The segmenter and feature type choose which
 * descriptors are compared. The iteration count and the duplicate-removal flag are passed through
 * unchanged with the threshold.
 */
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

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
  // Clusters only the listed registered photos; no time stamps or fixed cluster numbers are taken.
  ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                         std::string const& segmenterType, std::string const& featureType,
                         bool getCustomId, float userDefinedThreshold, unsigned int numIterations,
                         bool removeDuplicates);
  // Adds capture time stamps, keyed by file URI as the Timestamps alias shows.
  ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                         std::string const& segmenterType, std::string const& featureType,
                         bool getCustomId, Timestamps const& timestamps, float userDefinedThreshold,
                         unsigned int numIterations, bool removeDuplicates);
  // Fixed cluster numbers keyed by file URI. This constructor and the next differ only in the key
  // type of that map. An argument written as a bare {} therefore matches both and the call is
  // ambiguous, so name the map type when passing an empty one.
  ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                         std::string const& segmenterType, std::string const& featureType,
                         bool getCustomId, Timestamps const& timestamps,
                         AssignmentsByFileUri const& userDefinedClusterAssignmentsFileUri,
                         float userDefinedThreshold, unsigned int numIterations,
                         bool removeDuplicates);
  // Fixed cluster numbers keyed by custom id; the file-URI map stays empty, so only one kind of
  // key is ever given.
  ImageClusteringRequest(std::vector<RegisteredImage> const& registeredImages,
                         std::string const& segmenterType, std::string const& featureType,
                         bool getCustomId, Timestamps const& timestamps,
                         AssignmentsByCustomId const& userDefinedClusterAssignmentsCustomId,
                         float userDefinedThreshold, unsigned int numIterations,
                         bool removeDuplicates);
  ~ImageClusteringRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, ImageClusteringRequest,
    (in, std::vector<RegisteredImage>, registeredImages)
    (in, std::string,                  segmenterType)
    (in, std::string,                  featureType)
    // Name the photos by custom id in the reply.
    (in, bool,                         getCustomId)
    (in, Timestamps,                   timestamps)
    (in, AssignmentsByFileUri,         userDefinedClusterAssignmentsFileUri)
    (in, AssignmentsByCustomId,        userDefinedClusterAssignmentsCustomId)
    // NaN: none given; the feature's configured clustering threshold applies.
    (in, float,                        userDefinedThreshold)
    (in, unsigned int,                 numIterations)
    (in, bool,                         removeDuplicates))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
