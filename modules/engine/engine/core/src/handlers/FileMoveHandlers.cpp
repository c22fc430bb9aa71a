// Deregistration of photos and folders, and moves of stored file URIs. The
// photos a request names are held in the photo lock set while the operation
// runs, so an analysis of one of them finishes before it goes or moves (and
// one that starts later no longer finds it).

#include <memory>
#include <string>
#include <vector>

#include "FileUris.hpp"
#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "RegistrationTexts.hpp"
#include "qor/tessiv/engine/core/LockedImagesSet.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateFileUriOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/messages/requests/DeregisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUriRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUrisRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;
using messages::DeregisterImagesRequest;
using messages::StatusReply;
using messages::UpdateFileUriRequest;
using messages::UpdateFileUrisRequest;

namespace {

// Wraps a status code and text into a reply. Every exit of the handlers below goes through it,
// including success, which in deregistration carries an empty text.
std::unique_ptr<messages::Reply> _status(error_handling::StatusCodes code, std::string text) {
  return std::make_unique<StatusReply>(code, std::move(text));
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(DeregisterImagesRequest const& request) -> Reply {
  // Photos named in the request take precedence: when that list is non-empty the folder list is
  // not read at all. The request is rejected only when both lists are empty.
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<DeregisterImagesRequest>, [&]() -> Reply {
        ops::StatusResult result;
        std::vector<RegisteredImage> const& images = request.registeredImages();
        if (!images.empty()) {
          // The token lives until the end of this branch, so the named photos stay in the lock set
          // for the whole removal transaction; folder removal below takes no such lock.
          std::unique_ptr<LockedImagesToken> const token = lockedImages_->add(images);
          transaction_(ops::RemoveImageOperation(images), result);
        } else if (request.directoriesToDeregister().empty()) {
          return _status(error_handling::INVALID_ARGUMENT, _text(texts::kDeregisterNothing));
        } else {
          std::vector<Directory> folders;
          // Every folder is checked before anything is removed, so one folder without a file
          // scheme rejects the whole request and none of the others are deregistered.
          for (Directory const& folder : request.directoriesToDeregister()) {
            if (!_hasFileScheme(folder.directory)) {
              return _status(error_handling::INVALID_ARGUMENT, _text(texts::kDeregisterScheme));
            }
            folders.push_back({_asFolder(folder.directory), folder.isRecursive});
          }
          transaction_(ops::RemoveImageDirectoryOperation(folders), result);
        }
        // Both branches share this check; a failed operation reports its own description appended
        // to the fixed text.
        if (!result.status()) {
          return _status(error_handling::DATABASE_OPERATION_FAILED,
                         _text(texts::kDeregisterFailed) + result.description());
        }
        return _status(error_handling::SUCCESS, {});
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(UpdateFileUrisRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<UpdateFileUrisRequest>, [&]() -> Reply {
    // Source is checked before target, so a request where neither has a file scheme reports only
    // the source. Unlike the two other handlers here, no photos are locked for this bulk move.
    if (!_hasFileScheme(request.sourceDirectory())) {
      return _status(error_handling::INVALID_ARGUMENT, _text(texts::kMoveSourceScheme));
    }
    if (!_hasFileScheme(request.targetDirectory())) {
      return _status(error_handling::INVALID_ARGUMENT, _text(texts::kMoveTargetScheme));
    }
    ops::StatusResult result;
    // File URIs pass through _canonicalUris, the same conversion the ID lookup by URI applies,
    // while both folders pass through _asFolder as in folder deregistration.
    transaction_(ops::UpdateFileUrisOperation(
                     _asFolder(request.sourceDirectory()), _asFolder(request.targetDirectory()),
                     _canonicalUris(request.fileUris()), request.isRecursive()),
                 result);
    if (!result.status()) {
      return _status(error_handling::DATABASE_OPERATION_FAILED,
                     _text(texts::kMoveFailed) + result.description());
    }
    return _status(error_handling::SUCCESS, _text(texts::kMoveSucceeded));
  });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(UpdateFileUriRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<UpdateFileUriRequest>, [&]() -> Reply {
    RegisteredImage const& image = request.registeredImage();
    RegisteredImage const target(request.targetFileUri());
    // The photo and its new name: no analysis of either writes meanwhile.
    std::unique_ptr<LockedImagesToken> const token =
        lockedImages_->add(std::vector<RegisteredImage>{image, target});
    // The checks come in this order: an unregistered photo is reported before a taken target. Both
    // run only after the two locks are taken, so they and the update fall inside the same locked
    // span.
    if (!_isImageRegistered(image, /*byFileUri=*/false, transaction_)) {
      return _status(error_handling::IMAGE_NOT_REGISTERED, _text(texts::kRenameNotRegistered));
    }
    if (_isImageRegistered(target, /*byFileUri=*/false, transaction_)) {
      return _status(error_handling::FILE_URI_ALREADY_REGISTERED, _text(texts::kRenameTargetTaken));
    }
    ops::StatusResult result;
    // Only the stored URI of the existing photo changes; the operation receives the target's file
    // URI, not the target record itself.
    transaction_(ops::UpdateFileUriOperation(image, target.fileUri()), result);
    if (!result.status()) {
      return _status(error_handling::DATABASE_OPERATION_FAILED,
                     _text(texts::kRenameFailed) + result.description());
    }
    return _status(error_handling::SUCCESS, _text(texts::kRenameSucceeded));
  });
}

// Only the EngineTransaction versions of these handlers are emitted; a RequestHandler over another
// transaction type gets no definition of them from this file.
template auto RequestHandler<EngineTransaction>::handle(DeregisterImagesRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(UpdateFileUrisRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(UpdateFileUriRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
