#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/FileUriRegionIdPairHash.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Chooses the photos to keep in each scene of a culling. The number and the
// percentage of photos per scene are independent here; the culling handler
// accepts the request only when exactly one of them is set, the number is
// not 0 and the percentage lies in (0, 1].
class PerformAutoCullingRequest : public Request {
 public:
  using FileUriRegionId = std::pair<std::string, unsigned long long>;
  // collections of scenes, each scene a set of file URIs
  using InputCollections = std::vector<std::vector<std::unordered_set<std::string>>>;
  // face collections, each a set of (file URI, region id)
  using InputCollectionsWithRegions =
      std::vector<std::unordered_set<FileUriRegionId, FileUriRegionIdPairHash>>;
  // (annotation, confidence)
  using Tags = std::vector<std::pair<std::string, float>>;
  using Annotations = std::unordered_map<std::string, Tags>;
  using AnnotationsWithRegions = std::unordered_map<FileUriRegionId, Tags, FileUriRegionIdPairHash>;

  PerformAutoCullingRequest(InputCollections const& inputCollections,
                            InputCollectionsWithRegions const& inputCollectionsWithRegions,
                            Annotations const& annotations,
                            AnnotationsWithRegions const& annotationsWithRegions, bool getCustomIds,
                            bool cullRemainingScenesWithoutFaces);
  ~PerformAutoCullingRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_VALUE(InputCollections, inputCollections)
  QOR_MESSAGE_VALUE(InputCollectionsWithRegions, inputCollectionsWithRegions)
  QOR_MESSAGE_VALUE(Annotations, annotations)
  QOR_MESSAGE_VALUE(AnnotationsWithRegions, annotationsWithRegions)
  QOR_MESSAGE_VALUE(bool, getCustomIds)
  QOR_MESSAGE_VALUE(unsigned long, numImagesPerScene, 1ul)
  QOR_MESSAGE_VALUE(bool, hasNumImagesPerScene, false)
  QOR_MESSAGE_VALUE(float, percentageOfImagesPerScene, 0.0f)
  QOR_MESSAGE_VALUE(bool, hasPercentageOfImagesPerScene, false)
  QOR_MESSAGE_VALUE(bool, cullRemainingScenesWithoutFaces)

  // Each stores its value and marks it set.
  void setNumImagesPerScene(unsigned long const& numImagesPerScene) noexcept;
  void setPercentageOfImagesPerScene(float const& percentageOfImagesPerScene) noexcept;
};

}  // namespace qor::tessiv::engine::messages
