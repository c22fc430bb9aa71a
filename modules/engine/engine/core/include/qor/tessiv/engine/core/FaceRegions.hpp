#pragma once

// The face-region lists and maps that the face-region matching of a photo
// update passes around.

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::algorithms::segmentation {
class FaceImageRegion;
}  // namespace qor::algorithms::segmentation

namespace qor::tessiv::engine {

using FaceRegion = std::shared_ptr<algorithms::segmentation::FaceImageRegion const>;
// (global region index of the analysis, face) in the order found.
using NewFaceRegions = std::vector<std::pair<int, FaceRegion>>;
// (stored region id, or a running number for removed faces, face).
using ExistingFaceRegions = std::vector<std::pair<unsigned long long, FaceRegion>>;
// Global region index of a new face -> key of the existing face it matches.
using FaceRegionMatches = std::unordered_map<int, unsigned long long>;
// Old stored face-region id -> new stored id, -1 for a face without successor.
using FaceRegionMapping = std::map<unsigned long long, long long>;

}  // namespace qor::tessiv::engine
