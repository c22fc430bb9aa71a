#pragma once

// The stored descriptors of given regions of registered photos, as the image
// clustering and the similar-faces search read them.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "OperationRuns.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"

namespace qor::tessiv::engine {

using StoredRegionFeatures = std::vector<std::pair<unsigned long long, std::vector<float>>>;
using StoredRegionFeaturesByImage = std::map<RegisteredImage, StoredRegionFeatures>;

// Per photo (by custom id when it has one) the (region id, descriptor) rows
// of `featureType` for its regions, in row order; a photo given no region id
// has none. With `skipMissing` a region without descriptor is left out;
// without it that is 114 "GetDescriptorOperation: registered image region
// does not contain the relevant features: images: <name>, region id <id>".
// A failed read is 203 "GetDescriptorOperation: " + description.
StoredRegionFeaturesByImage _getRegisteredRegionFeatures(
    std::map<RegisteredImage, std::vector<unsigned long long>> const& regionIds,
    std::string const& featureType, bool skipMissing, EngineTransaction& transaction);

}  // namespace qor::tessiv::engine
