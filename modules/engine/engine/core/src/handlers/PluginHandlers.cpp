// The plug-ins' versions, their resources, and the maintenance of the data
// stored for plug-ins whose version or use changed.

#include <set>
#include <string>

#include "HandlerConvention.hpp"
#include "PluginInfo.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/mapping/bitcodes/Mapper.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/tessiv/engine/database/operations/AddPluginOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemovePluginsOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateTaggerOperation.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/messages/replies/PluginVersionsReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetPluginVersionInformationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/LoadResourcesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemovePluginsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateTaggerRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;

// Builds one map from each loaded plug-in's name to its major and minor version, under a shared
// hold, and returns it as the reply.
template <class Transaction>
auto RequestHandler<Transaction>::handle(
    messages::GetPluginVersionInformationRequest const& /*request*/) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<messages::GetPluginVersionInformationRequest>,
      [&]() -> Reply {
        messages::PluginVersionsReply::PluginVersions versions;
        // Assignment through the index overwrites, so if two plug-ins share a name, the reply
        // keeps the version of the one added last in the order segmenters, automated taggers,
        // recommendation taggers, bitcode mappers, feature extractors.
        auto const add = [&](algorithms::Module const& plugin) {
          versions[plugin.getName()] = {plugin.getMajorVersion(), plugin.getMinorVersion()};
        };
        for (auto const& plugin : segmenters_) add(*plugin);
        for (auto const& plugin : automatedTaggers_) add(*plugin);
        for (auto const& plugin : recommendationTaggers_) add(*plugin);
        // The mappers are keyed by feature type, but only each mapper's own name and version go
        // into the reply; the key is not used.
        for (auto const& [featureType, mapper] : bitcodeMappers_) add(*mapper);
        for (auto const& plugin : featureExtractors_) add(*plugin);
        return std::make_unique<messages::PluginVersionsReply>(std::move(versions));
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::LoadResourcesRequest const& /*request*/)
    -> Reply {
  // The success reply is built only after loadResources returns.
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<messages::LoadResourcesRequest>,
                [&]() -> Reply {
                  loadResources();
                  return succeeded<messages::LoadResourcesRequest>();
                });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::UpdateTaggerRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<messages::UpdateTaggerRequest>, [&]() -> Reply {
        // Only the automated taggers are searched, so a name loaded only as a recommendation
        // tagger is rejected here with INVALID_ARGUMENT.
        auto const tagger = _findPlugin(automatedTaggers_, request.taggerType());
        if (tagger == automatedTaggers_.end()) {
          throw TessivException(error_handling::INVALID_ARGUMENT,
                                std::string(texts::kTaggerUnknown) + request.taggerType());
        }
        ops::StatusResult result;
        // The database gets the version and annotations of the tagger as loaded now, together with
        // the request's old name, in a single operation.
        run(transaction_, typeid(messages::UpdateTaggerRequest),
            ops::UpdateTaggerOperation(request.taggerType(), (*tagger)->getMajorVersion(),
                                       (*tagger)->getMinorVersion(), (*tagger)->getAnnotations(),
                                       request.oldName()),
            result);
        return succeeded<messages::UpdateTaggerRequest>();
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::RemovePluginsRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<messages::RemovePluginsRequest>, [&]() -> Reply {
        // Removing segmenters is refused before any database work, so such a request changes
        // nothing.
        if (!request.segmenterTypes().empty()) {
          throw TessivException(error_handling::NOT_IMPLEMENTED,
                                std::string(texts::kRemoveSegmenters));
        }
        // Every listed tagger is checked before anything is removed, so one loaded automated
        // tagger fails the whole request with nothing removed; names that are not loaded at all
        // pass this check.
        for (std::string const& name : request.taggerTypes()) {
          if (_findPlugin(automatedTaggers_, name) != automatedTaggers_.end()) {
            throw TessivException(error_handling::NOT_IMPLEMENTED,
                                  std::string(texts::kRemoveAutomatedTaggers));
          }
        }
        ops::StatusResult removed;
        // The requested feature, mapper and tagger types go in as sets, together with the sets of
        // feature and mapper types loaded now.
        run(transaction_, typeid(messages::RemovePluginsRequest),
            ops::RemovePluginsOperation(
                {request.featureTypes().begin(), request.featureTypes().end()},
                {request.bitcodeMapperTypes().begin(), request.bitcodeMapperTypes().end()},
                {request.taggerTypes().begin(), request.taggerTypes().end()}, _setOf(featureTypes_),
                _setOf(bitcodeMapperTypes_)),
            removed);
        // A recommendation tagger still loaded can store data again at once.
        for (std::string const& name : request.taggerTypes()) {
          // Only loaded recommendation taggers are added back. For example, with tagger types
          // {"a", "b"} and only "a" loaded as a recommendation tagger, both are removed and then
          // "a" alone is added again with its current version.
          auto const tagger = _findPlugin(recommendationTaggers_, name);
          if (tagger == recommendationTaggers_.end()) continue;
          // Each re-added tagger gets its own result object; none of these results is read
          // afterwards.
          ops::StatusResult added;
          run(transaction_, typeid(messages::RemovePluginsRequest),
              ops::AddPluginOperation(name, (*tagger)->getMajorVersion(),
                                      (*tagger)->getMinorVersion()),
              added);
        }
        return succeeded<messages::RemovePluginsRequest>();
      });
}

// Explicit instantiations for EngineTransaction, so the template bodies defined only in this file
// can be linked from other units.
template auto RequestHandler<EngineTransaction>::handle(
    messages::GetPluginVersionInformationRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(messages::LoadResourcesRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(messages::UpdateTaggerRequest const&)
    -> Reply;
template auto RequestHandler<EngineTransaction>::handle(messages::RemovePluginsRequest const&)
    -> Reply;

}  // namespace qor::tessiv::engine
