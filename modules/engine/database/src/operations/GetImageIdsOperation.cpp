/*
 * Builds an image-id lookup from one photo or a list, keeping either file URIs or custom ids.
 * Unlike the descriptor lookup, a file URI takes precedence over a custom id.
 */
#include "qor/tessiv/engine/database/operations/GetImageIdsOperation.hpp"

#include "InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/OperationTexts.hpp"

namespace qor::tessiv::engine::database::operations {

GetImageIdsOperation::GetImageIdsOperation(RegisteredImage const& image)
    : GetImageIdsOperation({}, {}) {
  // A single photo that has both identities is looked up by its file URI only.
  if (image.hasFileUri()) {
    fileUris_.push_back(image.fileUri());
  } else if (image.hasCustomId()) {
    customIds_.push_back(image.customId());
  } else {
    throwInvalidArgument(texts::kImageIdsImageWithoutIdentity);
  }
}

GetImageIdsOperation::GetImageIdsOperation(std::vector<RegisteredImage> const& images)
    : GetImageIdsOperation({}, {}) {
  if (images.empty()) return;
  // The first photo decides the kind of the whole list; a file URI wins.
  if (images.front().hasFileUri()) {
    fileUris_.reserve(images.size());
    for (RegisteredImage const& image : images) {
      if (!image.hasFileUri()) {
        // The message tells a photo known only by custom id apart from one with no identity at
        // all.
        throwInvalidArgument(image.hasCustomId() ? texts::kImageIdsMixedIdentities
                                                 : texts::kImageIdsListWithoutIdentity);
      }
      fileUris_.push_back(image.fileUri());
    }
    return;
  }
  // Reached only when the first photo has no file URI; if it also lacks a custom id, the first
  // pass of the loop throws.
  customIds_.reserve(images.size());
  for (RegisteredImage const& image : images) {
    // Any photo with a file URI is refused here, even one that also has a custom id, because the
    // first photo had none.
    if (image.hasFileUri()) throwInvalidArgument(texts::kImageIdsMixedIdentities);
    if (!image.hasCustomId()) throwInvalidArgument(texts::kImageIdsListWithoutIdentity);
    customIds_.push_back(image.customId());
  }
}

}  // namespace qor::tessiv::engine::database::operations
