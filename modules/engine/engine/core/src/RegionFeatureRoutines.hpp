#pragma once

// The stored descriptors of given regions of registered photos, as the image
// clustering and the similar-faces search read them.

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "OperationRuns.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/results/DescriptorResult.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

using StoredRegionFeatures = std::vector<std::pair<unsigned long long, std::vector<float>>>;
using StoredRegionFeaturesByImage = std::map<RegisteredImage, StoredRegionFeatures>;

// Per photo (by custom id when it has one) the (region id, descriptor) rows
// of `featureType` for its regions, in row order. With `skipMissing` a region
// without descriptor is left out; without it that is 114
// "GetDescriptorOperation: registered image region does not contain the
// relevant features: images: <name>, region id <id>". A failed read is 203
// "GetDescriptorOperation: " + description.
template <class Transaction>
StoredRegionFeaturesByImage _getRegisteredRegionFeatures(
    std::map<RegisteredImage, std::vector<unsigned long long>> const& regionIds,
    std::string const& featureType, bool skipMissing, Transaction& transaction) {
  namespace ops = database::operations;
  auto const missing = [](RegisteredImage const& image, unsigned long long regionId) {
    return error_handling::TessivException(
        error_handling::REGION_FEATURES_MISSING,
        "GetDescriptorOperation: registered image region does not contain the relevant "
        "features: images: " +
            image.getName() + ", region id " + std::to_string(regionId));
  };
  StoredRegionFeaturesByImage result;
  for (auto const& [image, ids] : regionIds) {
    ops::DescriptorResult rows;
    runOrThrow(transaction,
               image.hasCustomId()
                   ? ops::GetDescriptorOperation(featureType, image.customId(), ids, true)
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
