/*
 * Ranks photos for automatic culling. Tag confidences are rescaled per annotation name across the
 * items scored together and averaged into one score per photo or face region. Photos are grouped
 * either by intersecting scene collections or by which face collections hold their faces.
 * determineBestImages ranks a scene best first, keepUnscored gives tagged photos a 0 when nothing
 * scored, and addImagesToResult copies the top n into a result.
 */
#include "AutoCulling.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "CullingTexts.hpp"
#include "qor/algorithms/misc/SetIntersection.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

using algorithms::misc::Combination;
using culling::Collection;
using culling::FaceCollection;
using culling::FaceGroups;
using culling::FileUriRegionId;
using culling::NameValues;
using culling::RankedImages;
using culling::Scene;
using culling::Scores;
using culling::Tags;

namespace {

// Both sorts of the culling: higher score first, not stable.
void _sortByScoreDescending(RankedImages& ranked) {
  std::sort(ranked.begin(), ranked.end(),
            [](auto const& a, auto const& b) { return a.second > b.second; });
}

// The faces of the collection on one of the photos, in the collection's order.
std::vector<FileUriRegionId> _facesOn(Scene const& photos, FaceCollection const& faceCollection) {
  std::vector<FileUriRegionId> faces;
  for (FileUriRegionId const& face : faceCollection) {
    // Only the file URI of the pair is tested, so every face of a listed photo is kept.
    if (photos.count(face.first) != 0) faces.push_back(face);
  }
  return faces;
}

}  // namespace

template <class Key, class Hash>
std::pair<NameValues, NameValues> determineAnnotationMinMax(
    std::vector<Key> const& keys, std::unordered_map<Key, Tags, Hash> const& tags) {
  NameValues minimum;
  NameValues maximum;
  for (Key const& key : keys) {
    auto const found = tags.find(key);
    if (found == tags.end()) continue;
    for (auto const& [name, confidence] : found->second) {
      if (!std::isfinite(confidence)) continue;
      // try_emplace stores the first finite confidence of a name as both bounds; later ones only
      // widen them.
      auto const [low, newLow] = minimum.try_emplace(name, confidence);
      if (!newLow && confidence < low->second) low->second = confidence;
      auto const [high, newHigh] = maximum.try_emplace(name, confidence);
      if (!newHigh && high->second < confidence) high->second = confidence;
    }
  }
  return {std::move(minimum), std::move(maximum)};
}

template <class Key, class Hash>
std::unordered_map<Key, float, Hash> determineScores(
    std::vector<Key> const& keys, std::unordered_map<Key, Tags, Hash> const& tags) {
  auto const [minimum, maximum] = determineAnnotationMinMax(keys, tags);
  // N counts the distinct names with a finite confidence among the listed keys and is the same for
  // every key.
  auto const names = static_cast<std::int32_t>(minimum.size());
  std::unordered_map<Key, float, Hash> scores;
  std::unordered_map<Key, std::int32_t, Hash> counters;
  for (Key const& key : keys) {
    auto const found = tags.find(key);
    if (found == tags.end()) continue;
    for (auto const& [name, confidence] : found->second) {
      // Ignored as in the ranges: such a tag says nothing about the photo.
      if (!std::isfinite(confidence)) continue;
      // find cannot miss: every finite confidence reached here was entered into both maps by
      // determineAnnotationMinMax over the same keys.
      float const low = minimum.find(name)->second;
      // With confidences 0.2 to 0.6 for a name, 0.5 rescales to (0.5 - 0.2) / 0.4 = 0.75.
      float const range = maximum.find(name)->second - low;
      // A range of 0 or NaN says nothing about the name: it rescales to 0.
      float const rescaled = range > 0.0F ? (confidence - low) / range : 0.0F;
      scores[key] += rescaled;
      // Each tag adds N to the divisor: a key with rescaled tags 0.75 and 0.25 among 3 names
      // scores (0.75 + 0.25) / 6 ≈ 0.167.
      counters[key] += names;
    }
  }
  for (auto& [key, score] : scores) {
    std::int32_t const counter = counters[key];
    score = counter != 0 ? score / static_cast<float>(counter) : 0.0F;
  }
  return scores;
}

// Explicit instantiations let the template bodies stay in this file, one for photos keyed by file
// URI and one for face regions.
template std::pair<NameValues, NameValues> determineAnnotationMinMax(
    std::vector<std::string> const&, culling::ImageTags const&);
template std::pair<NameValues, NameValues> determineAnnotationMinMax(
    std::vector<FileUriRegionId> const&, culling::RegionTags const&);
template Scores determineScores(std::vector<std::string> const&, culling::ImageTags const&);
template culling::RegionScores determineScores(std::vector<FileUriRegionId> const&,
                                               culling::RegionTags const&);

Scores determineScoresForFaces(Scene const& photos, Combination const& combination,
                               std::vector<FaceCollection> const& faceCollections,
                               culling::RegionTags const& regionTags) {
  Scores sums;
  std::unordered_map<std::string, std::int32_t> counters;
  for (unsigned long const index : combination.values()) {
    // at throws std::out_of_range for a combination value beyond the collections.
    std::vector<FileUriRegionId> const faces = _facesOn(photos, faceCollections.at(index));
    if (faces.empty()) continue;
    // Each collection's faces are rescaled only against each other; a photo whose face scores 0.4
    // in collection 0 and 0.8 in collection 2 averages to 0.6.
    for (auto const& [face, score] : determineScores(faces, regionTags)) {
      sums[face.first] += score;
      counters[face.first] += 1;
    }
  }
  for (auto& [fileUri, sum] : sums) {
    std::int32_t const counter = counters[fileUri];
    sum = counter != 0 ? sum / static_cast<float>(counter) : 0.0F;
  }
  return sums;
}

std::vector<Scene> intersectSets(std::vector<Scene> const& first,
                                 std::vector<Scene> const& second) {
  std::vector<Scene> result;
  for (Scene const& a : first) {
    for (Scene const& b : second) {
      Scene common = algorithms::misc::intersect(a, b);
      // Empty intersections are dropped, so the result can hold fewer than first.size() ×
      // second.size() scenes.
      if (!common.empty()) result.push_back(std::move(common));
    }
  }
  return result;
}

std::vector<Scene> combineCollections(std::vector<Collection> const& collections,
                                      bool const& addRest) {
  if (collections.empty()) {
    throw error_handling::TessivException(error_handling::INTERNAL_ERROR,
                                          std::string(texts::kCullingNoCollections));
  }
  // Copied so rest scenes can be appended without touching the caller's collections.
  std::vector<Collection> extended = collections;
  if (addRest) {
    std::vector<Scene> unions;
    Scene all;
    for (Collection const& collection : extended) {
      Scene& photos = unions.emplace_back();
      for (Scene const& scene : collection) photos.insert(scene.begin(), scene.end());
      all.insert(photos.begin(), photos.end());
    }
    // With A = {{p1}} and B = {{p2}}, A gains {p2} and B gains {p1}, so the intersection yields
    // {p1} and {p2} instead of nothing.
    for (std::size_t i = 0; i < extended.size(); ++i) {
      Scene rest;
      for (std::string const& photo : all) {
        if (unions[i].count(photo) == 0) rest.insert(photo);
      }
      if (!rest.empty()) extended[i].push_back(std::move(rest));
    }
  }
  std::vector<Scene> combined = extended.front();
  // Folds pairwise: each step keeps only the non-empty intersections with the next collection's
  // scenes.
  for (std::size_t i = 1; i < extended.size(); ++i) combined = intersectSets(combined, extended[i]);
  return combined;
}

FaceGroups combineCollections(std::vector<FaceCollection> const& faceCollections) {
  std::unordered_map<std::string, std::vector<unsigned long>> indicesByPhoto;
  for (unsigned long index = 0; index < faceCollections.size(); ++index) {
    for (FileUriRegionId const& face : faceCollections[index]) {
      std::vector<unsigned long>& indices = indicesByPhoto[face.first];
      // Several faces of a photo in one collection count once; a collection's
      // faces are all seen before the next collection's.
      if (indices.empty() || indices.back() != index) indices.push_back(index);
    }
  }
  unsigned long const count = faceCollections.size();
  FaceGroups groups;
  for (auto& [fileUri, indices] : indicesByPhoto) {
    std::sort(indices.begin(), indices.end());
    // Photos with the same set of collection indices share one key and so one group; faces in
    // collections 0 and 2 put a photo under the key built from {0, 2}.
    groups[Combination(indices, count, count - 1)].insert(fileUri);
  }
  return groups;
}

RankedImages determineBestImages(Scene const& scene, culling::ImageTags const& tags) {
  if (scene.empty()) {
    throw error_handling::TessivException(error_handling::INTERNAL_ERROR,
                                          std::string(texts::kCullingEmptyScene));
  }
  // The scene becomes a key list for determineScores; each photo appears once, so none is counted
  // twice.
  std::vector<std::string> const photos(scene.begin(), scene.end());
  Scores scores = determineScores(photos, tags);
  // Only when no photo scored do the tagged ones enter with 0, and then all rank equal.
  keepUnscored(scene, tags, scores);
  RankedImages ranked(scores.begin(), scores.end());
  _sortByScoreDescending(ranked);
  return ranked;
}

void keepUnscored(Scene const& photos, culling::ImageTags const& tags, Scores& scores) {
  if (!scores.empty()) return;
  for (std::string const& photo : photos) {
    if (tags.count(photo) != 0) scores.emplace(photo, 0.0F);
  }
}

void keepUnscored(Scene const& photos, Combination const& combination,
                  std::vector<FaceCollection> const& faceCollections,
                  culling::RegionTags const& regionTags, Scores& scores) {
  if (!scores.empty()) return;
  for (unsigned long const index : combination.values()) {
    for (FileUriRegionId const& face : _facesOn(photos, faceCollections.at(index))) {
      // emplace leaves an existing entry, so a photo with several tagged faces still gets a single
      // 0.
      if (regionTags.count(face) != 0) scores.emplace(face.first, 0.0F);
    }
  }
}

void addImagesToResult(Scores const& scores, unsigned long const& n, Scores& result) {
  RankedImages ranked(scores.begin(), scores.end());
  _sortByScoreDescending(ranked);
  // An n beyond the number of scores takes them all; n 3 over 2 scores inserts both.
  std::size_t const taken = std::min<std::size_t>(n, ranked.size());
  for (std::size_t i = 0; i < taken; ++i) result.insert(ranked[i]);
}

Scene stripRegions(FaceCollection const& faceCollection) {
  Scene photos;
  for (FileUriRegionId const& face : faceCollection) photos.insert(face.first);
  return photos;
}

}  // namespace qor::tessiv::engine
