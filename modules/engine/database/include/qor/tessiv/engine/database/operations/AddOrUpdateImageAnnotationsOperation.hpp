#pragma once

#include <unordered_map>

#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Replaces the tagger annotations of a photo; the user's attachments stay.
class AddOrUpdateImageAnnotationsOperation : public DatabaseOperation {
 public:
  AddOrUpdateImageAnnotationsOperation(RegisteredImage const& image,
                                       PluginVersionList const& plugins,
                                       std::unordered_map<int, RegionInfo> const& regions,
                                       RegionIdMap const& existingRegions,
                                       TaggingResultMap const& taggingResultMap,
                                       bool removeExistingAnnotations)
      : image_(image),
        plugins_(plugins),
        regions_(regions),
        existingRegions_(existingRegions),
        taggingResultMap_(taggingResultMap),
        removeExistingAnnotations_(removeExistingAnnotations) {}

  DEFINE_VISITABLE()

  RegisteredImage const& image() const { return image_; }
  PluginVersionList const& plugins() const { return plugins_; }
  // Region key -> region.
  std::unordered_map<int, RegionInfo> const& regions() const { return regions_; }
  // Region key -> id of the stored region.
  RegionIdMap const& existingRegions() const { return existingRegions_; }
  TaggingResultMap const& taggingResultMap() const { return taggingResultMap_; }
  bool removeExistingAnnotations() const { return removeExistingAnnotations_; }

 private:
  RegisteredImage image_;
  PluginVersionList plugins_;
  std::unordered_map<int, RegionInfo> regions_;
  RegionIdMap existingRegions_;
  TaggingResultMap taggingResultMap_;
  bool removeExistingAnnotations_ = false;
};

}  // namespace qor::tessiv::engine::database::operations
