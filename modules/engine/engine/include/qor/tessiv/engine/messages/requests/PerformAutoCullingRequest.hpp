#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/FileUriRegionIdPairHash.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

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

  ~PerformAutoCullingRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, PerformAutoCullingRequest,
    (in_copy,    InputCollections,            inputCollections)
    (in_copy,    InputCollectionsWithRegions, inputCollectionsWithRegions)
    (in_copy,    Annotations,                 annotations)
    (in_copy,    AnnotationsWithRegions,      annotationsWithRegions)
    (in_copy,    bool,                        getCustomIds)
    (field_copy, unsigned long,               numImagesPerScene,             1ul)
    (field_copy, bool,                        hasNumImagesPerScene,          false)
    (field_copy, float,                       percentageOfImagesPerScene,    0.0f)
    (field_copy, bool,                        hasPercentageOfImagesPerScene, false)
    (in_copy,    bool,                        cullRemainingScenesWithoutFaces))
  // clang-format on

  // Each stores its value and marks it set.
  void setNumImagesPerScene(unsigned long const& numImagesPerScene) noexcept;
  void setPercentageOfImagesPerScene(float const& percentageOfImagesPerScene) noexcept;
};

}  // namespace qor::tessiv::engine::messages
