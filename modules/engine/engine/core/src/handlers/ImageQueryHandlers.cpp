// Listing registered photos: the keyword search (or random pick) with its
// count mode, photos in a special state, and photos whose analysis failed.

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "QueryTexts.hpp"
#include "SearchRoutines.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/core/RetrievalSession.hpp"
#include "qor/tessiv/engine/database/operations/GetErrorImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFilteredImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesWithSpecialStatusOperation.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/ErrorImagesResult.hpp"
#include "qor/tessiv/engine/database/results/ImageIdsResult.hpp"
#include "qor/tessiv/engine/database/results/RetrievalResult.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"
#include "qor/tessiv/engine/messages/replies/ErrorImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegisteredImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetErrorImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesWithSpecialStatusRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using messages::GetErrorImagesRequest;
using messages::GetImagesRequest;
using messages::GetImagesWithSpecialStatusRequest;
using utility::Configuration;

namespace {

// Count mode: the number of matching photos; 128 when none is registered.
std::unique_ptr<messages::Reply> _countImages(GetImagesRequest const& request,
                                              EngineTransaction& transaction) {
  // Count mode asks the operation for a count only, so the quantity is 0, there is no random
  // order, no thumbnails and no re-sort feature (the empty string). With keywords the filtered
  // operation is used; without them every photo in the chosen search set is counted.
  ops::CountResult count;
  if (request.hasAnnotations()) {
    run(transaction, typeid(GetImagesRequest),
        ops::GetFilteredImagesOperation(
            request.annotations(), /*getCountOnly=*/true, /*quantity=*/0,
            /*randomize=*/false, request.invertSortOrder(),
            /*withThumbnails=*/false, std::string(), request.searchImages()),
        count);
  } else {
    run(transaction, typeid(GetImagesRequest),
        ops::GetImagesOperation(/*getCountOnly=*/true, /*quantity=*/0,
                                /*withThumbnails=*/false, request.searchImages()),
        count);
  }
  // Only a zero count calls _checkHasRegisteredImages, over all photos and not just analysed ones;
  // when that call returns, the reply still carries 0.
  if (count.count() == 0) _checkHasRegisteredImages(/*analyzedOnly=*/false, transaction);
  return std::make_unique<messages::CountReply>(count.count());
}

// Rows of the same photo (image id, the first column).
bool _sameImage(ops::RetrievalResult::ElementType const& a,
                ops::RetrievalResult::ElementType const& b) {
  // std::unique in the keyword/list handler uses this to drop rows that directly follow a row of
  // the same image id. It compares only the id, so rows of one photo for different regions or
  // scores count as equal.
  return std::get<0>(a) == std::get<0>(b);
}

// Regroups near-identical photos behind each other by the re-sort feature.
void _reSort(ops::RetrievalResult& rows, std::string const& feature,
             FeatureThresholdsMap const& thresholds) {
  // The threshold comes from the entry for `feature` in `thresholds`, taking its retrieval re-sort
  // value for the inference engine set in the configuration.
  RetrievalSession::reSortByFeature(
      rows,
      _getFeatureThresholds(thresholds, feature)
          .getRetrievalReSortThreshold(Configuration::instance().inferenceEngine()),
      feature);
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetImagesRequest const& request) -> Reply {
  // The whole request runs under a shared hold on gate_ and mutex_ and the guards registered for
  // GetImagesRequest; the lambda only builds the reply.
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetImagesRequest>, [&]() -> Reply {
    // Count mode returns before the quantity check below, so a count request is never refused for
    // lacking keywords or randomization.
    if (request.getCount()) return _countImages(request, transaction_);
    // A nonzero quantity with neither keywords nor randomization is refused with
    // IMAGE_NOT_REGISTERED. Quantity 0 without keywords lists every photo through
    // GetImagesOperation instead.
    if (!request.randomize() && request.quantity() != 0 && !request.hasAnnotations()) {
      return std::make_unique<messages::StatusReply>(error_handling::IMAGE_NOT_REGISTERED,
                                                     std::string(texts::kTermOrRandomize));
    }
    // An empty name means "no re-sort". It is passed to the filtered operation and tested again
    // after the rows arrive.
    std::string const reSortFeature =
        request.useReSort() ? Configuration::instance().tagRetrievalReSortAssignment() : "";
    ops::RetrievalResult rows;
    if (request.hasAnnotations()) {
      // The keyword search reads quantity 0 as "no limit", as the photo list
      // does; its operation would take it as a limit of no rows.
      unsigned int const quantity =
          request.quantity() != 0 ? request.quantity() : std::numeric_limits<unsigned int>::max();
      // Random order wins over sorting: the inverted sort order is only passed on when the request
      // is not randomized.
      run(transaction_, typeid(GetImagesRequest),
          ops::GetFilteredImagesOperation(
              request.annotations(), /*getCountOnly=*/false, quantity, request.randomize(),
              !request.randomize() && request.invertSortOrder(), request.getThumbnail(),
              reSortFeature, request.searchImages()),
          rows);
    } else {
      // Here the quantity goes to the operation unchanged, 0 included.
      run(transaction_, typeid(GetImagesRequest),
          ops::GetImagesOperation(/*getCountOnly=*/false, request.quantity(),
                                  request.getThumbnail(), request.searchImages()),
          rows);
    }
    auto& found = rows.elements();
    // As in count mode, an empty result calls _checkHasRegisteredImages before anything else is
    // done.
    if (found.empty()) _checkHasRegisteredImages(/*analyzedOnly=*/false, transaction_);
    // Only adjacent rows are merged, so the first row of each run of one image id is kept. For
    // example, ids 5, 5, 7, 5 become 5, 7, 5.
    found.erase(std::unique(found.begin(), found.end(), _sameImage), found.end());
    // The re-sort runs after duplicates are dropped, and only for keyword searches with a
    // configured re-sort feature.
    if (request.hasAnnotations() && !reSortFeature.empty()) {
      _reSort(rows, reSortFeature, featureThresholds_);
    }
    CustomIdsByFileUri customIds;
    // Custom ids are keyed by file URI. emplace keeps the first custom id if a URI occurs in more
    // than one row.
    if (request.getCustomId()) {
      for (auto const& [imageId, score, fileUri, customId, regionId, thumbnail, features] : found) {
        customIds.emplace(fileUri, customId);
      }
    }
    // Quantity 0 means no limit, so the limit becomes the number of rows left. For example, 40
    // deduplicated rows with quantity 0 give a limit of 40.
    unsigned int const limit =
        request.quantity() != 0 ? request.quantity() : static_cast<unsigned int>(found.size());
    return _composeImagesReply(rows, {}, limit, request.getThumbnail(), customIds);
  });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetImagesWithSpecialStatusRequest const& request)
    -> Reply {
  // This runs under the same shared hold and guard convention as the other handlers, here with the
  // guards of the special-status request.
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetImagesWithSpecialStatusRequest>,
                [&]() -> Reply {
                  ops::ImageIdsResult rows;
                  run(transaction_, typeid(GetImagesWithSpecialStatusRequest),
                      ops::GetImagesWithSpecialStatusOperation(request.specialStatus(),
                                                               request.restrictionCustomIds()),
                      rows);
                  std::vector<std::string> fileUris;
                  messages::RegisteredImagesReply::CustomIds customIds;
                  // Every row adds its URI in the order returned. A custom id is recorded only
                  // when the row says it has one, so the map can hold fewer entries than the URI
                  // list.
                  for (auto const& [fileUri, imageId, hasCustomId, customId] : rows.elements()) {
                    fileUris.push_back(fileUri);
                    if (hasCustomId) customIds.emplace(fileUri, customId);
                  }
                  return std::make_unique<messages::RegisteredImagesReply>(std::move(fileUris),
                                                                           std::move(customIds));
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetErrorImagesRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetErrorImagesRequest>, [&]() -> Reply {
    ops::ErrorImagesResult rows;
    // With an error code, only photos with that code are fetched; without one, the operation is
    // built with no filter.
    run(transaction_, typeid(GetErrorImagesRequest),
        request.hasErrorCode() ? ops::GetErrorImagesOperation(request.errorCode())
                               : ops::GetErrorImagesOperation(),
        rows);
    std::deque<ErrorImage> errorImages;
    // The error images keep the row order of the result.
    for (auto const& [fileUri, customId, errorCode] : rows.elements()) {
      errorImages.emplace_back(fileUri, customId, errorCode);
    }
    return std::make_unique<messages::ErrorImagesReply>(std::move(errorImages));
  });
}

// These explicit instantiations for EngineTransaction make the template members defined in this
// .cpp available to other translation units.
template auto RequestHandler<EngineTransaction>::handle(GetImagesRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetImagesWithSpecialStatusRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetErrorImagesRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
