/*
 * Builds a descriptor lookup for one feature from a list of photos. It stores either their custom
 * ids or their file URIs, never both, and throws invalid argument when the list mixes the two
 * kinds.
 */
#include "qor/tessiv/engine/database/operations/GetDescriptorsOperation.hpp"

#include "InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/OperationTexts.hpp"

namespace qor::tessiv::engine::database::operations {

GetDescriptorsOperation::GetDescriptorsOperation(
    std::string const& featureName, std::vector<RegisteredImage> const& registeredImages)
    : GetDescriptorsOperation(featureName, {}, {}) {
  // An empty list leaves both id lists empty and is not refused.
  if (registeredImages.empty()) return;
  // The first photo decides the kind of the whole list; here a custom id wins.
  if (registeredImages.front().hasCustomId()) {
    customIds_.reserve(registeredImages.size());
    for (RegisteredImage const& image : registeredImages) {
      // After a first photo with a custom id, any photo without one aborts construction, even if
      // it has a file URI.
      if (!image.hasCustomId()) throwInvalidArgument(texts::kDescriptorsMixedIdentities);
      customIds_.push_back(image.customId());
    }
    return;
  }
  fileUris_.reserve(registeredImages.size());
  for (RegisteredImage const& image : registeredImages) {
    if (!image.hasFileUri()) throwInvalidArgument(texts::kDescriptorsMixedIdentities);
    fileUris_.push_back(image.fileUri());
  }
}

}  // namespace qor::tessiv::engine::database::operations
