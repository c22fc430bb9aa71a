#include "qor/tessiv/engine/database/operations/CompleteImageOperation.hpp"

#include "InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/OperationTexts.hpp"

namespace qor::tessiv::engine::database::operations {

namespace {

// The photo is looked up by its file URI; a custom id alone cannot find it.
std::string const& _requireFileUri(RegisteredImage const& image) {
  if (!image.hasFileUri()) throwInvalidArgument(texts::kCompleteImageNoFileUri);
  return image.fileUri();
}

}  // namespace

CompleteImageOperation::CompleteImageOperation(RegisteredImage const& image,
                                               PluginVersionList const& plugins,
                                               TaggingResultMap const& taggingResultMap,
                                               RegionFeaturesMap const& regionFeaturesMap)
    : CompleteImageOperation(_requireFileUri(image), plugins, taggingResultMap, regionFeaturesMap) {
}

}  // namespace qor::tessiv::engine::database::operations
