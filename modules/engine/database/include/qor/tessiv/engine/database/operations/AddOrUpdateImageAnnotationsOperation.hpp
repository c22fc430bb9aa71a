#pragma once

#include <unordered_map>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Replaces the tagger annotations of a photo; the user's attachments stay.
class AddOrUpdateImageAnnotationsOperation : public DatabaseOperation {
 public:
  // Region key -> region.
  using Regions = std::unordered_map<int, RegionInfo>;

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AddOrUpdateImageAnnotationsOperation,
    (in, RegisteredImage,   image)
    (in, PluginVersionList, plugins)
    (in, Regions,           regions)
    // Region key -> id of the stored region.
    (in, RegionIdMap,       existingRegions)
    (in, TaggingResultMap,  taggingResultMap)
    (in, bool,              removeExistingAnnotations))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
