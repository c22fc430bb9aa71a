// The stored regions of registered photos: with their geometry, as ids, by
// id, and the one region of the whole-image segmenter.

#include <string>
#include <utility>

#include "HandlerConvention.hpp"
#include "QueryTexts.hpp"
#include "RegionRoutines.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsIdsOperation.hpp"
#include "qor/tessiv/engine/database/results/RegionsIdsResult.hpp"
#include "qor/tessiv/engine/messages/replies/IdReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegionsIdsReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetEntireImageRegionIdRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using messages::GetEntireImageRegionIdRequest;
using messages::GetRegionsByIdsRequest;
using messages::GetRegionsIdsRequest;
using messages::GetRegionsRequest;

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetRegionsRequest const& request) -> Reply {
  // Regions with their geometry for the registered photos, filtered by annotations, segmenter
  // types and region types.
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetRegionsRequest>, [&]() -> Reply {
    return std::make_unique<messages::RegionsReply>(
        _getRegisteredRegions(request.registeredImages(), request.annotations(),
                              request.segmenterTypes(), request.regionTypes(), transaction_));
  });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetRegionsIdsRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetRegionsIdsRequest>, [&]() -> Reply {
    ops::RegionsIdsResult rows;
    // Each row carries a file URI, a custom id and a region id.
    run(transaction_, typeid(GetRegionsIdsRequest),
        ops::GetRegionsIdsOperation(request.registeredImages(), request.annotations(),
                                    request.segmenterTypes(), request.regionTypes()),
        rows);
    messages::RegionsIdsReply::Regions ids;
    // RequestedImages maps each row back to the RegisteredImage the caller sent, so the reply is
    // keyed the same way as the request. Rows that match no requested photo are dropped.
    RequestedImages const requested(request.registeredImages());
    for (auto const& [fileUri, customId, regionId] : rows.elements()) {
      if (RegisteredImage const* photo = requested.find(fileUri, customId)) {
        // Region ids are appended in row order. A photo without any rows gets no entry at all, not
        // an empty list.
        ids[*photo].push_back(regionId);
      }
    }
    return std::make_unique<messages::RegionsIdsReply>(std::move(ids));
  });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetRegionsByIdsRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetRegionsByIdsRequest>,
                [&]() -> Reply {
                  // Regions fetched by their ids are returned raw.
                  return std::make_unique<messages::RawRegionsReply>(
                      _getRegisteredRegionsByIds(request.regionIds(), transaction_));
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetEntireImageRegionIdRequest const& /*request*/)
    -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<GetEntireImageRegionIdRequest>,
                [&]() -> Reply {
                  // The id of the single region produced by the whole-image segmenter, whose name
                  // comes from the texts.
                  return std::make_unique<messages::IdReply>(_getRegionIdOfSingleRegionSegmenter(
                      std::string(texts::kWholeImageSegmenter), transaction_));
                });
}

// Explicit instantiations for EngineTransaction, so these template bodies can be linked from other
// units.
template auto RequestHandler<EngineTransaction>::handle(GetRegionsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetRegionsIdsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetRegionsByIdsRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(GetEntireImageRegionIdRequest const&)
    -> Reply;

}  // namespace qor::tessiv::engine
