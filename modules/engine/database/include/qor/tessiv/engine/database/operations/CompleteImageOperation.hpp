#pragma once

#include <string>

#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine::database::operations {

// Adds missing analysis results to a photo found by its file URI.
// Throws TessivException 100 when the photo has no file URI (a custom id alone
// is not enough).
class CompleteImageOperation : public DatabaseOperation {
 public:
  CompleteImageOperation(RegisteredImage const& image, PluginVersionList const& plugins,
                         TaggingResultMap const& taggingResultMap,
                         RegionFeaturesMap const& regionFeaturesMap);

  DEFINE_VISITABLE()

  std::string const& fileUri() const { return fileUri_; }
  PluginVersionList const& plugins() const { return plugins_; }
  TaggingResultMap const& taggingResultMap() const { return taggingResultMap_; }
  RegionFeaturesMap const& regionFeaturesMap() const { return regionFeaturesMap_; }

 private:
  std::string fileUri_;
  PluginVersionList plugins_;
  TaggingResultMap taggingResultMap_;
  RegionFeaturesMap regionFeaturesMap_;
};

}  // namespace qor::tessiv::engine::database::operations
