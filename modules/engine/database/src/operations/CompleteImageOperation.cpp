#include "qor/tessiv/engine/database/operations/CompleteImageOperation.hpp"

#include "InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/OperationTexts.hpp"

namespace qor::tessiv::engine::database::operations {

CompleteImageOperation::CompleteImageOperation(RegisteredImage const& image,
                                               PluginVersionList const& plugins,
                                               TaggingResultMap const& taggingResultMap,
                                               RegionFeaturesMap const& regionFeaturesMap)
    : fileUri_(image.fileUri()) {
  // The photo is looked up by its file URI; a custom id alone cannot find it.
  if (!image.hasFileUri()) throwInvalidArgument(texts::kCompleteImageNoFileUri);
  plugins_ = plugins;
  taggingResultMap_ = taggingResultMap;
  regionFeaturesMap_ = regionFeaturesMap;
}

}  // namespace qor::tessiv::engine::database::operations
