// Face-region matching for the photo update: the faces the user removed, the
// new faces of an analysis, their match by overlap against stored or removed
// faces, and the map from old to new face-region ids for the host.

#include "FaceMatching.hpp"

#include <algorithm>
#include <set>

#include "HandlerConvention.hpp"
#include "PhotoAnalysis.hpp"
#include "QueryTexts.hpp"
#include "qor/algorithms/ip/ImageGeometry.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsDetachmentsOperation.hpp"
#include "qor/tessiv/engine/database/results/RegionsDetachmentsResult.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;
namespace segmentation = algorithms::segmentation;

using utility::Configuration;

namespace {

// Two faces match only when they overlap by more than this intersection over
// union.
constexpr float kFaceOverlap = 0.5F;

// Linear search, because the list of wanted types is short.
bool _isWanted(RegionTypes const& types, segmentation::RegionType type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Yields null for a region that is not a face, and callers test for that.
FaceRegion _asFace(messages::SharedRegion const& region) {
  return std::dynamic_pointer_cast<segmentation::FaceImageRegion const>(region);
}

// The mean centre of the faces, component by component.
template <class Faces>
cv::Point2f _meanCenter(Faces const& faces) {
  // Callers must pass at least one face, since the sum is divided by the count.
  cv::Point2f sum(0.0F, 0.0F);
  for (auto const& [key, face] : faces) {
    sum.x += face->getCenter().first;
    sum.y += face->getCenter().second;
  }
  return sum / static_cast<float>(faces.size());
}

}  // namespace

// Keeps only regions of the face segmenter that deserialize to a face of a wanted type, each
// paired with its global index.
NewFaceRegions _extractFaceRegions(ops::RegionFeaturesMap const& regionFeatures,
                                   RegionTypes const& wantedTypes,
                                   std::string const& faceSegmenter) {
  NewFaceRegions faces;
  faces.reserve(regionFeatures.size());
  for (auto const& [globalIndex, region] : regionFeatures) {
    if (region.segmenterType() != faceSegmenter) continue;
    FaceRegion const face = _asFace(
        _deserializeImageRegion(region.regionType(), region.regionData(), region.segmenterType()));
    if (face != nullptr && _isWanted(wantedTypes, face->getRegionType())) {
      faces.emplace_back(globalIndex, face);
    }
  }
  return faces;
}

// The region map is keyed by segmenter. An image without face regions yields an empty map.
FaceRegionsById _getRegisteredFaceRegions(RegisteredImage const& registeredImage,
                                          RegionTypes const& regionTypes,
                                          EngineTransaction& transaction,
                                          algorithms::misc::ImageWrapper* image) {
  std::string const segmenter(texts::kFaceRegionSegmenter);
  RegionsOfImage const regions =
      _getRegisteredRegions(registeredImage, {}, {segmenter}, regionTypes, transaction, image);
  FaceRegionsById faces;
  auto const found = regions.find(segmenter);
  if (found == regions.end()) return faces;
  for (auto const& [regionId, region] : found->second) faces.emplace(regionId, region);
  return faces;
}

// Faces are keyed by their position in the list (0, 1, 2, …), not by a stored id, because
// faces.size() is read before each insertion.
template <class Transaction>
ExistingFaceRegions RequestHandler<Transaction>::getFaceRegionDetachments(
    RegisteredImage const& image) {
  std::string const& faceSegmenter = Configuration::instance().faceRegionSegmenter();
  ops::RegionsDetachmentsResult rows;
  runOrThrow(transaction_, ops::GetRegionsDetachmentsOperation(image, faceSegmenter), rows,
             operationPrefix<ops::GetRegionsDetachmentsOperation>(texts::kHandler));
  ExistingFaceRegions faces;
  for (auto const& [imageId, data, type, plugin] : rows.elements()) {
    if (plugin != faceSegmenter) continue;
    if (FaceRegion const face = _asFace(_deserializeImageRegion(type, data, plugin))) {
      faces.emplace_back(faces.size(), face);
    }
  }
  return faces;
}

template <class Transaction>
FaceRegionMatches RequestHandler<Transaction>::matchFaceRegionsWithExisting(
    NewFaceRegions const& newFaces, ExistingFaceRegions const& existingFaces) {
  if (newFaces.empty() || existingFaces.empty()) return {};
  // When the counts are equal, the existing faces are moved so that both mean centres coincide,
  // which absorbs a uniform offset. Example: a new mean of (110,50) against an existing mean of
  // (100,50) moves every existing rectangle 10 to the right.
  cv::Point2f const shift = newFaces.size() == existingFaces.size()
                                ? _meanCenter(newFaces) - _meanCenter(existingFaces)
                                : cv::Point2f(0.0F, 0.0F);
  std::vector<cv::Rect_<float>> shifted;
  for (auto const& [key, face] : existingFaces) {
    cv::Rect_<float> rectangle = face->getBoundingRectangle();
    rectangle.x += shift.x;
    rectangle.y += shift.y;
    shifted.push_back(rectangle);
  }
  std::vector<bool> taken(existingFaces.size(), false);
  FaceRegionMatches matches;
  // Greedy: each new face takes the first existing face of the same type that overlaps it enough.
  for (auto const& [globalIndex, face] : newFaces) {
    for (std::size_t e = 0; e < existingFaces.size(); ++e) {
      if (existingFaces[e].second->getRegionType() != face->getRegionType()) continue;
      if (!(algorithms::ip::intersectionOverUnion(face->getBoundingRectangle(), shifted[e]) >
            kFaceOverlap)) {
        continue;
      }
      // One existing face for two new ones: no match can be trusted.
      if (taken[e] || matches.count(globalIndex) != 0) return {};
      // `break` stops after the first match, so each new face is matched at most once.
      matches.emplace(globalIndex, existingFaces[e].first);
      taken[e] = true;
      break;
    }
  }
  return matches;
}

// Compares the new faces of `regionFeatures` with the face regions already stored for the image.
// Without stored faces there is nothing to match.
template <class Transaction>
FaceRegionMatches RequestHandler<Transaction>::matchFaceRegionsWithExisting(
    RegisteredImage const& image, ops::RegionFeaturesMap const& regionFeatures,
    RegionTypes const& regionTypes) {
  std::string const& faceSegmenter = Configuration::instance().faceRegionSegmenter();
  RegionsOfImage const stored =
      _getRegisteredRegions(image, {}, {faceSegmenter}, regionTypes, transaction_);
  auto const found = stored.find(faceSegmenter);
  if (found == stored.end() || found->second.empty()) return {};
  ExistingFaceRegions existing;
  for (auto const& [regionId, region] : found->second) {
    if (FaceRegion const face = _asFace(region)) existing.emplace_back(regionId, face);
  }
  return matchFaceRegionsWithExisting(
      _extractFaceRegions(regionFeatures, regionTypes, faceSegmenter), existing);
}

// Old ids whose regions are still stored are left out of the map. An old id whose region is gone,
// and which was matched to a new region of a wanted type, maps to the stored region with the same
// segmenter and local index. Any other old id that is no longer stored maps to -1.
template <class Transaction>
FaceRegionMapping RequestHandler<Transaction>::getOldNewFaceRegionMapping(
    ImageBase const& image, std::vector<unsigned long long> const& oldIds,
    FaceRegionMatches const& exchangeRegions, ops::RegionFeaturesMap const& regionFeatures,
    RegionTypes const& regionTypes) {
  FaceRegionMapping mapping;
  if (oldIds.empty()) return mapping;
  FaceRegionsById const stored =
      _getRegisteredFaceRegions(_identityOf(image), regionTypes, transaction_);
  std::set<unsigned long long> kept;
  for (auto const& [globalIndex, oldId] : exchangeRegions) {
    // Still stored: nothing to remap, and the final loop must not map it to -1.
    if (stored.count(oldId) != 0) {
      kept.insert(oldId);
      continue;
    }
    auto const entry = regionFeatures.find(globalIndex);
    if (entry == regionFeatures.end() ||
        !_isWanted(regionTypes,
                   static_cast<segmentation::RegionType>(entry->second.regionType()))) {
      continue;
    }
    for (auto const& [regionId, region] : stored) {
      if (region->getSegmenter() == entry->second.segmenterType() &&
          region->getLocalIndex() == entry->second.localIndex()) {
        mapping.emplace(oldId, static_cast<long long>(regionId));
        break;
      }
    }
  }
  for (unsigned long long const oldId : oldIds) {
    // emplace leaves an existing entry in place, so ids remapped above keep their new region id.
    if (kept.count(oldId) == 0 && stored.count(oldId) == 0) mapping.emplace(oldId, -1);
  }
  return mapping;
}

// Explicit instantiations for EngineTransaction, so that these template definitions in this file
// can be linked from other files.
template ExistingFaceRegions RequestHandler<EngineTransaction>::getFaceRegionDetachments(
    RegisteredImage const&);
template FaceRegionMatches RequestHandler<EngineTransaction>::matchFaceRegionsWithExisting(
    NewFaceRegions const&, ExistingFaceRegions const&);
template FaceRegionMatches RequestHandler<EngineTransaction>::matchFaceRegionsWithExisting(
    RegisteredImage const&, ops::RegionFeaturesMap const&, RegionTypes const&);
template FaceRegionMapping RequestHandler<EngineTransaction>::getOldNewFaceRegionMapping(
    ImageBase const&, std::vector<unsigned long long> const&, FaceRegionMatches const&,
    ops::RegionFeaturesMap const&, RegionTypes const&);

}  // namespace qor::tessiv::engine
