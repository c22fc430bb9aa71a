// Reading the stored descriptors of regions back.

#include "RegionFeatureRoutines.hpp"

#include <algorithm>

#include "qor/tessiv/engine/database/operations/GetDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/results/DescriptorResult.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

StoredRegionFeaturesByImage _getRegisteredRegionFeatures(
    std::map<RegisteredImage, std::vector<unsigned long long>> const& regionIds,
    std::string const& featureType, bool skipMissing, EngineTransaction& transaction) {
  namespace ops = database::operations;
  // Builds the 114 exception rather than throwing it, so the empty-descriptor check and the
  // absent-row check share one message.
  auto const missing = [](RegisteredImage const& image, unsigned long long regionId) {
    return error_handling::TessivException(
        error_handling::REGION_FEATURES_MISSING,
        "GetDescriptorOperation: registered image region does not contain the relevant "
        "features: images: " +
            image.getName() + ", region id " + std::to_string(regionId));
  };
  StoredRegionFeaturesByImage result;
  for (auto const& [image, ids] : regionIds) {
    // An empty id list reads every region of the photo: a photo without a
    // region of the asked kind has no descriptor to give.
    if (ids.empty()) {
      // operator[] leaves an empty entry, so every given photo appears in the result even without
      // a read.
      result[image];
      continue;
    }
    ops::DescriptorResult rows;
    // A photo with a custom id is looked up by that id, otherwise by its file URI.
    runOrThrow(transaction,
               image.hasCustomId() ? ops::GetDescriptorOperation(featureType, image.customId(), ids,
                                                                 /*hasCustomId=*/true)
                                   : ops::GetDescriptorOperation(featureType, image.fileUri(), ids),
               rows, operationPrefix<ops::GetDescriptorOperation>());
    StoredRegionFeatures features;
    for (auto const& [regionId, descriptor] : rows.elements()) {
      if (!descriptor.empty()) {
        features.emplace_back(regionId, descriptor);
      } else if (!skipMissing) {
        throw missing(image, regionId);
      }
    }
    // Catches a requested id with no row at all; e.g. ids {4, 9} with a single row for 4 throw for
    // region 9. The scan over rows is linear for each id.
    if (!skipMissing) {
      for (unsigned long long const id : ids) {
        bool const found = std::any_of(rows.elements().begin(), rows.elements().end(),
                                       [&](auto const& row) { return row.first == id; });
        if (!found) throw missing(image, id);
      }
    }
    result[image] = std::move(features);
  }
  return result;
}

}  // namespace qor::tessiv::engine
