// Bitcode repair: recomputing the stored codes of the photos on the repair
// work list, and counting them.

#include <algorithm>
#include <set>
#include <string>

#include "CodeTables.hpp"
#include "HandlerConvention.hpp"
#include "PluginInfo.hpp"
#include "qor/algorithms/mapping/bitcodes/Mapper.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/core/AsyncTask.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesForBitcodeRepairOperation.hpp"
#include "qor/tessiv/engine/database/operations/RepairBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/results/DescriptorResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesPluginsResult.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskIdReply.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetNumberOfImagesRequiringBitcodeRepairRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;
using messages::RepairBitcodesRequest;

// Runs the repair inline or as a REPAIR_BITCODES task, depending on request.asynchronous(). The
// task captures its own copy of the request, so it does not refer to the caller's object after
// handle returns.
template <class Transaction>
auto RequestHandler<Transaction>::handle(RepairBitcodesRequest const& request) -> Reply {
  return answer(*this, sharedHold(gate_, mutex_), kGuardsOf<RepairBitcodesRequest>, [&]() -> Reply {
    return inlineOrAsTask(*this, AsyncTaskType::REPAIR_BITCODES, request.asynchronous(),
                          [this, copy = RepairBitcodesRequest(request)](AsyncTask& task) {
                            return handleRepairBitcodesRequest(task, copy);
                          });
  });
}

// A listing or a descriptor read that fails ends the repair with 203: the
// photos not yet repaired stay on the list for the next run.
template <class Transaction>
auto RequestHandler<Transaction>::handleRepairBitcodesRequest(
    AsyncTask& task, RepairBitcodesRequest const& /*request*/) -> Reply {
  // Lists every photo on the repair work list together with the feature types and versions it
  // needs repaired.
  ops::ImagesPluginsResult listed;
  run(transaction_, typeid(RepairBitcodesRequest), ops::GetImagesForBitcodeRepairOperation(),
      listed);
  auto const& photos = listed.imagesPluginsByImageId();

  // All feature types are gathered and checked before the first repair operation runs. An unknown
  // feature type, or one without a bitcode mapper, therefore fails the whole request before
  // anything is recomputed.
  std::set<std::string> featureTypes;
  for (auto const& [imageId, plugins] : photos) {
    for (auto const& [featureType, version] : plugins) featureTypes.insert(featureType);
  }
  for (std::string const& featureType : featureTypes) {
    if (!_contains(featureTypes_, featureType)) {
      throw TessivException(error_handling::UNEXPECTED_DESCRIPTOR_COUNT,
                            std::string(texts::kRepairNotAFeature) + featureType);
    }
    if (bitcodeMappers_.count(featureType) == 0) {
      throw TessivException(error_handling::INTERNAL_ERROR,
                            std::string(texts::kRepairNoMapper) + featureType);
    }
  }
  // An empty work list succeeds without touching the task's progress.
  if (photos.empty()) return succeeded<RepairBitcodesRequest>();

  // The progress still open is split evenly over the photos. For example, progress 20 of maximum
  // 100 with 40 photos gives a step of 2 per photo.
  auto const [progress, maximum] = task.progress();
  float const step = (maximum - progress) * (1.0F / static_cast<float>(photos.size()));
  for (auto const& [imageId, plugins] : photos) {
    // Cancelling is checked once per photo, before its feature types. Photos already repaired in
    // this run stay repaired.
    if (task.canceling()) {
      throw TessivException(error_handling::TASK_CANCELED, std::string(texts::kTaskWasCanceled));
    }
    for (auto const& [featureType, version] : plugins) {
      // One descriptor read per photo and feature type. Its result decides which of the two repair
      // forms below is used.
      ops::DescriptorResult descriptors;
      run(transaction_, typeid(RepairBitcodesRequest),
          ops::GetDescriptorOperation(featureType, imageId, {}, /*hasCustomId=*/false),
          descriptors);
      ops::StatusResult repaired;
      if (descriptors.elements().empty()) {
        // Nothing to compute from: the photo only leaves the list.
        run(transaction_, typeid(RepairBitcodesRequest),
            ops::RepairBitcodeOperation(imageId, /*regionId=*/0, featureType,
                                        /*bitcodeMapperTableName=*/"", {}),
            repaired);
        continue;
      }
      // More than one descriptor for a photo and feature type ends the repair with INTERNAL_ERROR.
      // Exactly one is used, together with its region id.
      if (descriptors.elements().size() > 1) {
        throw TessivException(error_handling::INTERNAL_ERROR,
                              texts::repairDescriptorCount(featureType, imageId));
      }
      auto const& [regionId, descriptor] = descriptors.elements().front();
      // The new code is computed by the feature type's mapper from the stored descriptor and
      // written into that type's bitcode table.
      run(transaction_, typeid(RepairBitcodesRequest),
          ops::RepairBitcodeOperation(imageId, regionId, featureType, bitcodeTableName(featureType),
                                      bitcodeMappers_.at(featureType)->compute(descriptor)),
          repaired);
    }
    // Progress advances only after all feature types of the photo are done.
    task.addProgress(step);
  }
  return succeeded<RepairBitcodesRequest>();
}

// Answers a count of 0 without reading when the database is disabled. Otherwise it answers the
// number of entries in imagesPlugins() of the same work-list listing that the repair uses.
template <class Transaction>
auto RequestHandler<Transaction>::handle(
    messages::GetNumberOfImagesRequiringBitcodeRepairRequest const& /*request*/) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_),
      kGuardsOf<messages::GetNumberOfImagesRequiringBitcodeRepairRequest>, [&]() -> Reply {
        if (!utility::Configuration::instance().databaseEnabled()) {
          return std::make_unique<messages::CountReply>(0);
        }
        ops::ImagesPluginsResult listed;
        run(transaction_, typeid(messages::GetNumberOfImagesRequiringBitcodeRepairRequest),
            ops::GetImagesForBitcodeRepairOperation(), listed);
        return std::make_unique<messages::CountReply>(listed.imagesPlugins().size());
      });
}

// Explicit instantiations for EngineTransaction, including the task body that handle calls.
template auto RequestHandler<EngineTransaction>::handle(RepairBitcodesRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handleRepairBitcodesRequest(
    AsyncTask&, RepairBitcodesRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(
    messages::GetNumberOfImagesRequiringBitcodeRepairRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
