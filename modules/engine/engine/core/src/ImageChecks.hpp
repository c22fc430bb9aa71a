#pragma once

// Checks of photos in the database that many handlers share. Each returns
// normally or throws TessivException with a fixed code and text; a failed
// database operation throws 203 "<Operation>: <description>". None changes
// anything. Templates over the handler's transaction type.

#include <string>

#include "CoreTexts.hpp"
#include "OperationRuns.hpp"
#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/CheckHasImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckImageExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/ExistenceResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesAnalysisStatusResult.hpp"
#include "qor/tessiv/engine/utility/AnalysisStatus.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

namespace detail {

[[noreturn]] inline void throwCheck(error_handling::StatusCodes code, std::string_view text,
                                    std::string const& name = {}) {
  throw error_handling::TessivException(code, std::string(text) + name);
}

inline bool isAnalyzed(utility::AnalysisStatus status) {
  return status == utility::ANALYSIS_STATUS_ANALYZED ||
         status == utility::ANALYSIS_STATUS_ANALYZED_BEFORE_STATUS;
}

}  // namespace detail

// Returns when a photo (an analysed one when `analyzedOnly`) is registered;
// else 132 "No images are analyzed." when photos exist but none is analysed,
// 128 "No images are registered." when none exists.
template <class Transaction>
void _checkHasRegisteredImages(bool analyzedOnly, Transaction& transaction) {
  database::operations::ExistenceResult found;
  runOrThrow(transaction, database::operations::CheckHasImagesOperation(analyzedOnly), found,
             operationPrefix<database::operations::CheckHasImagesOperation>());
  if (found.exists()) return;
  if (analyzedOnly) {
    database::operations::ExistenceResult any;
    runOrThrow(transaction, database::operations::CheckHasImagesOperation(false), any,
               operationPrefix<database::operations::CheckHasImagesOperation>());
    if (any.exists())
      detail::throwCheck(error_handling::NO_IMAGES_ANALYZED, texts::kNoImagesAnalyzed);
  }
  detail::throwCheck(error_handling::NO_IMAGES_REGISTERED, texts::kNoImagesRegistered);
}

// The stored status of the photo, looked up by custom id when it has one,
// else by file URI. 100 for a photo without either, 106 "Image not
// registered" when unknown, 2 when several rows answer.
template <class Transaction>
utility::AnalysisStatus _getImageAnalysisStatus(ImageBase const& image, Transaction& transaction) {
  if (!image.hasFileUri() && !image.hasCustomId()) {
    detail::throwCheck(error_handling::INVALID_ARGUMENT, texts::kStatusWithoutName);
  }
  database::operations::ImagesAnalysisStatusResult statuses;
  runOrThrow(transaction,
             image.hasCustomId()
                 ? database::operations::GetImagesAnalysisStatusOperation(image.customId())
                 : database::operations::GetImagesAnalysisStatusOperation(image.fileUri()),
             statuses, operationPrefix<database::operations::GetImagesAnalysisStatusOperation>());
  auto const& found = statuses.imagesAnalysisStatus();
  if (found.empty()) {
    detail::throwCheck(error_handling::IMAGE_NOT_REGISTERED, texts::kStatusNotRegistered);
  }
  if (found.size() > 1) {
    detail::throwCheck(error_handling::INTERNAL_ERROR, texts::kUnexpectedStatusCount,
                       std::to_string(found.size()));
  }
  return found.begin()->second;
}

// Whether the photo counts as analysed (status 1 or 2); with `eachIdentifier`
// a photo named by both must be analysed under each alone.
template <class Transaction>
bool _isImageAnalyzed(ImageBase const& image, bool eachIdentifier, Transaction& transaction) {
  if (eachIdentifier && image.hasFileUri() && image.hasCustomId()) {
    return detail::isAnalyzed(_getImageAnalysisStatus(ImageBase(image.fileUri()), transaction)) &&
           detail::isAnalyzed(_getImageAnalysisStatus(ImageBase(image.customId()), transaction));
  }
  return detail::isAnalyzed(_getImageAnalysisStatus(image, transaction));
}

// Whether the photo is registered: under either identifier, or with
// `byFileUri` under its file URI alone (the custom id is still looked up).
// 100 for a photo without either identifier.
template <class Transaction>
bool _isImageRegistered(ImageBase const& image, bool byFileUri, Transaction& transaction) {
  if (!image.hasFileUri() && !image.hasCustomId()) {
    detail::throwCheck(error_handling::INVALID_ARGUMENT, texts::kRegisteredWithoutName);
  }
  if (image.hasCustomId()) {
    database::operations::CountResult count;
    runOrThrow(transaction, database::operations::CheckImageExistenceOperation(image.customId()),
               count, operationPrefix<database::operations::CheckImageExistenceOperation>());
    if (count.count() != 0 && !byFileUri) return true;
  }
  if (!image.hasFileUri()) return false;
  database::operations::CountResult count;
  runOrThrow(transaction, database::operations::CheckImageExistenceOperation(image.fileUri()),
             count, operationPrefix<database::operations::CheckImageExistenceOperation>());
  return count.count() != 0;
}

// 106 "Image is not registered: <name>" unless registered.
template <class Transaction>
void _checkImageRegistered(ImageBase const& image, bool byFileUri, Transaction& transaction) {
  if (!_isImageRegistered(image, byFileUri, transaction)) {
    detail::throwCheck(error_handling::IMAGE_NOT_REGISTERED, texts::kImageNotRegistered,
                       image.getName());
  }
}

// 131 "Image is not analyzed: <name>" for a registered photo that is not
// analysed, 106 for one that is not registered.
template <class Transaction>
void _checkImageAnalyzed(RegisteredImage const& image, bool eachIdentifier,
                         Transaction& transaction) {
  if (_isImageAnalyzed(image, eachIdentifier, transaction)) return;
  if (_isImageRegistered(image, eachIdentifier, transaction)) {
    detail::throwCheck(error_handling::IMAGE_NOT_ANALYZED, texts::kImageNotAnalyzed,
                       image.getName());
  }
  detail::throwCheck(error_handling::IMAGE_NOT_REGISTERED, texts::kImageNotRegistered,
                     image.getName());
}

}  // namespace qor::tessiv::engine
