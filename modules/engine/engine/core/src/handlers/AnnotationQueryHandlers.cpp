// The annotations of registered photos: per photo and region, per custom id,
// per tagger with photo counts, and with taggers and confidences.

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HandlerConvention.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsByCustomIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetKnownAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsByCustomIdsResult.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsResult.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsWithConfidencesResult.hpp"
#include "qor/tessiv/engine/database/results/ImageIdsResult.hpp"
#include "qor/tessiv/engine/database/results/KnownAnnotationsResult.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationListReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsByCustomIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsWithConfidencesReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationListRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsByCustomIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsWithConfidencesRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using messages::GetAnnotationListRequest;
using messages::GetAnnotationsByCustomIdsRequest;
using messages::GetAnnotationsRequest;
using messages::GetAnnotationsWithConfidencesRequest;

namespace {

// The stored photos among the requested ones: image id -> file URI (the
// first row of an id wins) and the id of every row, in row order.
struct IdentifiedImages {
  // emplace leaves an existing entry alone, which is why the first row of an id wins.
  std::map<unsigned long long, std::string> fileUris;
  // Every row adds its id, so an id repeats if the rows repeat it.
  std::vector<unsigned long long> ids;
};

template <class Request>
IdentifiedImages _identifyImages(std::vector<RegisteredImage> const& images,
                                 EngineTransaction& transaction) {
  ops::ImageIdsResult rows;
  run(transaction, typeid(Request), ops::GetImageIdsOperation(images), rows);
  IdentifiedImages identified;
  for (auto const& [fileUri, imageId, hasCustomId, customId] : rows.elements()) {
    identified.fileUris.emplace(imageId, fileUri);
    identified.ids.push_back(imageId);
  }
  return identified;
}

// Appends the values to the list kept for (image id, region id).
template <class Value>
using ValuesByImage =
    std::unordered_map<unsigned long long,
                       std::unordered_map<unsigned long long, std::vector<Value>>>;

template <class Value>
void _append(ValuesByImage<Value>& values, unsigned long long imageId, unsigned long long regionId,
             std::vector<Value> const& more) {
  // operator[] creates the image and region entries on first use, and insert appends to them.
  // Example: rows (7, 1, {a}) and (7, 1, {b}) give byImage[7][1] = {a, b}.
  auto& region = values[imageId][regionId];
  region.insert(region.end(), more.begin(), more.end());
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetAnnotationsRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetAnnotationsRequest>, [&]() -> Reply {
    IdentifiedImages const images =
        _identifyImages<GetAnnotationsRequest>(request.registeredImages(), transaction_);
    std::vector<RegisteredAnnotatedImage> annotated;
    // With no stored photo, the reply is empty and no annotations are read.
    if (images.ids.empty())
      return std::make_unique<messages::AnnotationsReply>(std::move(annotated));
    ops::AnnotationsResult rows;
    run(transaction_, typeid(GetAnnotationsRequest), ops::GetAnnotationsOperation(images.ids),
        rows);
    ValuesByImage<std::string> byImage;
    for (auto const& [imageId, regionId, annotations] : rows.elements()) {
      // Rows without annotations are skipped, so a photo without annotations is left out of the
      // reply.
      if (!annotations.empty()) _append(byImage, imageId, regionId, annotations);
    }
    for (auto const& [imageId, regions] : byImage) {
      // The reply follows unordered_map order, not request order; the file URI comes from the
      // first read.
      annotated.emplace_back(images.fileUris.at(imageId), regions);
    }
    return std::make_unique<messages::AnnotationsReply>(std::move(annotated));
  });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetAnnotationsByCustomIdsRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetAnnotationsByCustomIdsRequest>,
      [&]() -> Reply {
        // Without a tagger list, an empty vector is passed to the read.
        std::vector<std::string> const taggers =
            request.hasTaggerTypes() ? request.taggerTypes() : std::vector<std::string>();
        ops::AnnotationsByCustomIdsResult rows;
        run(transaction_, typeid(GetAnnotationsByCustomIdsRequest),
            ops::GetAnnotationsByCustomIdsOperation(request.customIds(), taggers), rows);
        messages::AnnotationsByCustomIdsReply::AnnotationsByCustomIds byCustomId;
        for (auto const& [customId, annotations] : rows.elements()) {
          if (annotations.empty()) continue;
          // Rows of the same custom id are merged into one list.
          auto& texts = byCustomId[customId];
          texts.insert(texts.end(), annotations.begin(), annotations.end());
        }
        return std::make_unique<messages::AnnotationsByCustomIdsReply>(std::move(byCustomId));
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetAnnotationListRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetAnnotationListRequest>, [&]() -> Reply {
        ops::KnownAnnotationsResult rows;
        run(transaction_, typeid(GetAnnotationListRequest),
            ops::GetKnownAnnotationsOperation(request.taggerType(), /*doGetCount=*/true), rows);
        messages::AnnotationListReply::AnnotationStatistics statistics;
        for (auto const& [annotation, tagger, imageCount] : rows.elements()) {
          statistics.emplace_back(annotation, static_cast<unsigned long long>(imageCount));
        }
        return std::make_unique<messages::AnnotationListReply>(std::move(statistics));
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetAnnotationsWithConfidencesRequest const& request)
    -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetAnnotationsWithConfidencesRequest>,
      [&]() -> Reply {
        messages::AnnotationsWithConfidencesReply::AnnotatedImages annotated;
        // The lambda moves `annotated` into the reply and serves the early exits while nothing has
        // been added.
        auto const empty = [&] {
          return std::make_unique<messages::AnnotationsWithConfidencesReply>(std::move(annotated));
        };
        // An empty request returns before any read.
        if (request.registeredImages().empty()) return empty();
        IdentifiedImages const images = _identifyImages<GetAnnotationsWithConfidencesRequest>(
            request.registeredImages(), transaction_);
        // When none of the requested photos is stored, no annotations are read.
        if (images.fileUris.empty()) return empty();
        std::vector<std::string> const taggers =
            request.hasTaggerTypes() ? request.taggerTypes() : std::vector<std::string>();
        ops::AnnotationsWithConfidencesResult rows;
        run(transaction_, typeid(GetAnnotationsWithConfidencesRequest),
            ops::GetAnnotationsWithConfidencesOperation(images.ids, taggers), rows);
        ValuesByImage<TaggingResult> byImage;
        for (auto const& [imageId, fileUri, customId, regionId, results] : rows.elements()) {
          // As in GetAnnotationsRequest, regions without results are skipped and the reply order
          // is that of the unordered_map.
          if (!results.empty()) _append(byImage, imageId, regionId, results);
        }
        for (auto const& [imageId, regions] : byImage) {
          annotated.emplace_back(images.fileUris.at(imageId), regions);
        }
        return std::make_unique<messages::AnnotationsWithConfidencesReply>(std::move(annotated));
      });
}

// Explicit instantiations, because the definitions live only in this file.
template auto RequestHandler<EngineTransaction>::handle(GetAnnotationsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetAnnotationsByCustomIdsRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetAnnotationListRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetAnnotationsWithConfidencesRequest const&)
    -> Reply;

}  // namespace qor::tessiv::engine
