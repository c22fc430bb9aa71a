#pragma once

#include <string>
#include <vector>

#include "qor/algorithms/segmentation/RegionType.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages::detail {

// The fields of the requests for the stored regions of registered photos,
// optionally narrowed by annotations, segmenters and region types. An absent
// filter and an empty one are alike: neither narrows anything. The concrete
// requests derive from it and declare their own tag.
class RegionFilterRequest : public Request {
 public:
  using RegionTypes = std::vector<algorithms::segmentation::RegionType>;

  QOR_MESSAGE_FIELD(std::vector<RegisteredImage>, registeredImages)
  QOR_MESSAGE_OWNED(std::vector<std::string>, annotations, setAnnotations, hasAnnotations)
  QOR_MESSAGE_OWNED(std::vector<std::string>, segmenterTypes, setSegmenterTypes, hasSegmenterTypes)
  QOR_MESSAGE_OWNED(RegionTypes, regionTypes, setRegionTypes, hasRegionTypes)

  // Each adder creates its list when absent and appends at the end.
  void addAnnotation(std::string&& annotation);
  void addSegmenterTypes(std::string&& segmenterType);
  void addRegionType(algorithms::segmentation::RegionType&& regionType);

 protected:
  explicit RegionFilterRequest(std::vector<RegisteredImage> const& registeredImages);
  explicit RegionFilterRequest(std::vector<RegisteredImage>&& registeredImages);
  ~RegionFilterRequest() override;
};

}  // namespace qor::tessiv::engine::messages::detail
