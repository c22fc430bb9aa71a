// The photo checks many handlers share.

#include "ImageChecks.hpp"

#include "qor/tessiv/engine/database/operations/CheckHasImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckImageExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/ExistenceResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesAnalysisStatusResult.hpp"

namespace qor::tessiv::engine {

// The first query asks about analysed photos only when `analyzedOnly` is set. For example, with
// three photos registered and none analysed, the first query finds nothing and the second finds
// photos, giving 132.
void _checkHasRegisteredImages(bool analyzedOnly, EngineTransaction& transaction) {
  database::operations::ExistenceResult found;
  runOrThrow(transaction, database::operations::CheckHasImagesOperation(analyzedOnly), found,
             operationPrefix<database::operations::CheckHasImagesOperation>());
  if (found.exists()) return;
  // Without `analyzedOnly`, the first query already covered every photo, so a miss means none is
  // registered.
  if (analyzedOnly) {
    database::operations::ExistenceResult any;
    runOrThrow(transaction, database::operations::CheckHasImagesOperation(/*analyzedOnly=*/false),
               any, operationPrefix<database::operations::CheckHasImagesOperation>());
    if (any.exists())
      detail::throwCheck(error_handling::NO_IMAGES_ANALYZED, texts::kNoImagesAnalyzed);
  }
  detail::throwCheck(error_handling::NO_IMAGES_REGISTERED, texts::kNoImagesRegistered);
}

utility::AnalysisStatus _getImageAnalysisStatus(ImageBase const& image,
                                                EngineTransaction& transaction) {
  if (!image.hasFileUri() && !image.hasCustomId()) {
    detail::throwCheck(error_handling::INVALID_ARGUMENT, texts::kStatusWithoutName);
  }
  database::operations::ImagesAnalysisStatusResult statuses;
  // A photo with both identifiers is looked up by its custom id; the file URI is then not
  // consulted.
  runOrThrow(transaction,
             image.hasCustomId()
                 ? database::operations::GetImagesAnalysisStatusOperation(image.customId())
                 : database::operations::GetImagesAnalysisStatusOperation(image.fileUri()),
             statuses, operationPrefix<database::operations::GetImagesAnalysisStatusOperation>());
  auto const& found = statuses.imagesAnalysisStatus();
  if (found.empty()) {
    detail::throwCheck(error_handling::IMAGE_NOT_REGISTERED, texts::kStatusNotRegistered);
  }
  // One identifier should name one photo. Several rows count as an internal error, and their count
  // is appended to the text.
  if (found.size() > 1) {
    detail::throwCheck(error_handling::INTERNAL_ERROR, texts::kUnexpectedStatusCount,
                       std::to_string(found.size()));
  }
  // `found` holds exactly one entry here, and its value is the status.
  return found.begin()->second;
}

bool _isImageAnalyzed(ImageBase const& image, bool eachIdentifier, EngineTransaction& transaction) {
  // Each identifier is looked up through a fresh ImageBase holding only that identifier. The `&&`
  // skips the custom-id lookup when the file URI is not analysed, and either lookup throws 106
  // when its identifier is unknown.
  if (eachIdentifier && image.hasFileUri() && image.hasCustomId()) {
    return detail::isAnalyzed(_getImageAnalysisStatus(ImageBase(image.fileUri()), transaction)) &&
           detail::isAnalyzed(_getImageAnalysisStatus(ImageBase(image.customId()), transaction));
  }
  return detail::isAnalyzed(_getImageAnalysisStatus(image, transaction));
}

bool _isImageRegistered(ImageBase const& image, bool byFileUri, EngineTransaction& transaction) {
  if (!image.hasFileUri() && !image.hasCustomId()) {
    detail::throwCheck(error_handling::INVALID_ARGUMENT, texts::kRegisteredWithoutName);
  }
  if (image.hasCustomId()) {
    database::operations::CountResult count;
    runOrThrow(transaction, database::operations::CheckImageExistenceOperation(image.customId()),
               count, operationPrefix<database::operations::CheckImageExistenceOperation>());
    // Under `byFileUri`, a match by custom id is ignored and the file URI decides.
    if (count.count() != 0 && !byFileUri) return true;
  }
  // Reached with only a custom id that matched nothing, or under `byFileUri` without a file URI.
  if (!image.hasFileUri()) return false;
  database::operations::CountResult count;
  runOrThrow(transaction, database::operations::CheckImageExistenceOperation(image.fileUri()),
             count, operationPrefix<database::operations::CheckImageExistenceOperation>());
  return count.count() != 0;
}

void _checkImageRegistered(ImageBase const& image, bool byFileUri, EngineTransaction& transaction) {
  if (!_isImageRegistered(image, byFileUri, transaction)) {
    detail::throwCheck(error_handling::IMAGE_NOT_REGISTERED, texts::kImageNotRegistered,
                       image.getName());
  }
}

void _checkImageAnalyzed(RegisteredImage const& image, bool eachIdentifier,
                         EngineTransaction& transaction) {
  if (_isImageAnalyzed(image, eachIdentifier, transaction)) return;
  // `eachIdentifier` is passed as `byFileUri`, so with it, registration is judged by the file URI
  // whenever the photo has one.
  if (_isImageRegistered(image, eachIdentifier, transaction)) {
    detail::throwCheck(error_handling::IMAGE_NOT_ANALYZED, texts::kImageNotAnalyzed,
                       image.getName());
  }
  detail::throwCheck(error_handling::IMAGE_NOT_REGISTERED, texts::kImageNotRegistered,
                     image.getName());
}

}  // namespace qor::tessiv::engine
