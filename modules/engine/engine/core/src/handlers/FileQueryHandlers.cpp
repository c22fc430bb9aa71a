// Translating between the identities of registered photos, the photos of a
// folder, stored thumbnails and the analysis status of every photo.

#include <string>
#include <utility>

#include "FileUris.hpp"
#include "HandlerConvention.hpp"
#include "QueryTexts.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUrisByIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetIdsByFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesInDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetThumbnailsOperation.hpp"
#include "qor/tessiv/engine/database/results/FileUrisByIdsResult.hpp"
#include "qor/tessiv/engine/database/results/IdsByFileUrisResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesAnalysisStatusResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesInDirectoryResult.hpp"
#include "qor/tessiv/engine/database/results/ThumbnailsResult.hpp"
#include "qor/tessiv/engine/messages/replies/FileUrisByIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/IdsByFileUrisReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesInDirectoryReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesRegistrationStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/ThumbnailsReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetFileUrisByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetIdsByFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesInDirectoryRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRegistrationStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetThumbnailsRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using messages::GetFileUrisByIdsRequest;
using messages::GetIdsByFileUrisRequest;
using messages::GetImagesInDirectoryRequest;
using messages::GetImagesRegistrationStatusRequest;
using messages::GetThumbnailsRequest;
using messages::StatusReply;

// Ids go to the database as given, with useCustomIds choosing which kind of id they are. Whatever
// the operation returns is passed to the reply unchecked, so ids that match nothing raise no error
// in this handler.
template <class Transaction>
auto RequestHandler<Transaction>::handle(GetFileUrisByIdsRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetFileUrisByIdsRequest>, [&]() -> Reply {
        ops::FileUrisByIdsResult result;
        // As in every query of this file, no status result is inspected here: the operation runs
        // through run with the typeid of its own request, and the result object is read directly
        // afterwards.
        run(transaction_, typeid(GetFileUrisByIdsRequest),
            ops::GetFileUrisByIdsOperation(request.ids(), request.useCustomIds()), result);
        return std::make_unique<messages::FileUrisByIdsReply>(result.fileUris());
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetIdsByFileUrisRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetIdsByFileUrisRequest>,
                [&]() -> Reply {
                  ops::IdsByFileUrisResult result;
                  // URIs are converted by _canonicalUris first, the same conversion the bulk move
                  // applies before it updates stored URIs.
                  run(transaction_, typeid(GetIdsByFileUrisRequest),
                      ops::GetIdsByFileUrisOperation(_canonicalUris(request.fileUris()),
                                                     request.useCustomIds()),
                      result);
                  return std::make_unique<messages::IdsByFileUrisReply>(result.ids());
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetImagesInDirectoryRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetImagesInDirectoryRequest>, [&]() -> Reply {
        // A folder without a file scheme is answered with a status reply rather than an exception.
        // The raw text is used without the _text wrapper that the move handlers apply.
        if (!_hasFileScheme(request.directory())) {
          return std::make_unique<StatusReply>(error_handling::INVALID_ARGUMENT,
                                               std::string(texts::kFolderSchemeInvalid));
        }
        ops::ImagesInDirectoryResult result;
        run(transaction_, typeid(GetImagesInDirectoryRequest),
            ops::GetImagesInDirectoryOperation(_asFolder(request.directory()),
                                               request.isRecursive()),
            result);
        return std::make_unique<messages::ImagesInDirectoryReply>(result.registeredImageFileUris());
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetThumbnailsRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetThumbnailsRequest>, [&]() -> Reply {
    // The configuration switch is checked before any database access, so with thumbnail creation
    // disabled the request fails whatever is stored.
    if (!utility::Configuration::instance().shallCreateThumbnails()) {
      return std::make_unique<StatusReply>(error_handling::INVALID_ARGUMENT,
                                           std::string(texts::kThumbnailsDisabled));
    }
    ops::ThumbnailsResult result;
    run(transaction_, typeid(GetThumbnailsRequest),
        ops::GetThumbnailsOperation(request.registeredImages()), result);
    // Only a completely empty result is an error. Any non-empty result is returned as it is,
    // without comparing its size to the number of requested photos.
    if (result.elements().empty()) {
      return std::make_unique<StatusReply>(error_handling::IMAGE_NOT_REGISTERED,
                                           std::string(texts::kNoThumbnailMatches));
    }
    return std::make_unique<messages::ThumbnailsReply>(result.elements());
  });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetImagesRegistrationStatusRequest const& /*request*/)
    -> Reply {
  // Nothing from the request is used: the operation takes no argument, and the reply carries the
  // analysis status together with the custom ids exactly as the operation delivers them.
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetImagesRegistrationStatusRequest>,
                [&]() -> Reply {
                  ops::ImagesAnalysisStatusResult result;
                  run(transaction_, typeid(GetImagesRegistrationStatusRequest),
                      ops::GetImagesAnalysisStatusOperation(), result);
                  return std::make_unique<messages::ImagesRegistrationStatusReply>(
                      result.imagesAnalysisStatus(), result.customIds());
                });
}

// Explicit instantiations for EngineTransaction only; these five handlers are compiled here for no
// other transaction type.
template auto RequestHandler<EngineTransaction>::handle(GetFileUrisByIdsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetIdsByFileUrisRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetImagesInDirectoryRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetThumbnailsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetImagesRegistrationStatusRequest const&)
    -> Reply;

}  // namespace qor::tessiv::engine
