#pragma once

#include <string>
#include <vector>

#include "qor/algorithms/segmentation/RegionType.hpp"
#include "qor/independent/PlainData.hpp"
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

  // clang-format off
  QOR_PLAIN_DATA(protected, RegionFilterRequest,
    (in,    std::vector<RegisteredImage>, registeredImages)
    (owned, std::vector<std::string>,     annotations,    setAnnotations, hasAnnotations)
    (owned, std::vector<std::string>,     segmenterTypes, setSegmenterTypes, hasSegmenterTypes)
    (owned, RegionTypes,                  regionTypes,    setRegionTypes, hasRegionTypes))
  // clang-format on

  // Each adder creates its list when absent and appends at the end.
  void addAnnotation(std::string&& annotation);
  void addSegmenterTypes(std::string&& segmenterType);
  void addRegionType(algorithms::segmentation::RegionType&& regionType);

 protected:
  ~RegionFilterRequest() override;
};

}  // namespace qor::tessiv::engine::messages::detail
