#pragma once

// Descriptors of given regions of a loaded photo: of a face the user drew by
// hand (AddRegionRequest) and of the example faces of the similar-faces
// search.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"

namespace qor::tessiv::engine {

using KeyedRegions =
    std::map<unsigned long long, std::shared_ptr<algorithms::segmentation::ImageRegion>>;
using KeyedDescriptors = std::map<unsigned long long, std::vector<float>>;

// The extractor's descriptor of each given region, by the region's key. With
// a segmenter, the segmenter runs on a copy of the photo first and, for each
// given region, its region that overlaps it most (intersection over union at
// least 0.25, the earliest of equal ones; of `regionType` when one is given)
// is described in its place. Each described region is placed on `image` under
// a global index of its own, so regions given with equal indices stay apart.
// Throws TessivException 114 "RequestHandler: processImageRegions: unable to
// compute features for unregistered image regions" when the extractor does
// not return one result per region, 114 "RequestHandler:
// _processImageRegions: unregistered image region does not contain the
// relevant features: region id <key>" for an empty descriptor; plug-in
// failures pass through.
KeyedDescriptors _processImageRegions(
    algorithms::misc::ImageWrapper& image, KeyedRegions const& regions,
    algorithms::fe::FeatureExtractor const& extractor,
    std::shared_ptr<algorithms::segmentation::Segmenter> const& segmenter,
    std::optional<algorithms::segmentation::RegionType> regionType);

}  // namespace qor::tessiv::engine
