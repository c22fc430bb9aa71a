#pragma once

// Parameter types shared by several database operations.

#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::tessiv::engine {
class RegionFeatures;
class RegisteredImage;
struct TaggingResult;
}  // namespace qor::tessiv::engine

namespace qor::tessiv::engine::database::operations {

// A loaded plug-in with its (major, minor) version.
using PluginVersion = std::pair<std::string, std::pair<int, int>>;
using PluginVersionList = std::deque<PluginVersion>;

// Analysis results travel keyed by a region key: a number that names one
// region of the analysis of one photo and joins the maps of one operation.
using TaggingResultMap = std::unordered_map<int, std::deque<TaggingResult>>;
using RegionFeaturesMap = std::unordered_map<int, RegionFeatures>;
// Region key -> id of a region stored in the database.
using RegionIdMap = std::unordered_map<int, unsigned long long>;

// (photo, region id) pairs.
using ImageRegionList = std::vector<std::pair<RegisteredImage, unsigned long long>>;
// (photo, annotation) pairs, ordered by the photo order and then by text, so
// each pair is held once.
using ImageAnnotationSet = std::set<std::pair<RegisteredImage, std::string>>;

}  // namespace qor::tessiv::engine::database::operations
