#pragma once

// The set work and the scores of the automatic culling: pure functions on
// their arguments, callable from any thread. Photos are named by file URI,
// face regions by (file URI, region id). Scores are relative to the items
// scored together: each confidence is rescaled by the smallest and largest
// confidence of its annotation name among them, in single precision.

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/tessiv/engine/FileUriRegionIdPairHash.hpp"

namespace qor::tessiv::engine::culling {

using Scene = std::unordered_set<std::string>;
using Collection = std::vector<Scene>;
using FileUriRegionId = std::pair<std::string, unsigned long long>;
using FaceCollection = std::unordered_set<FileUriRegionId, FileUriRegionIdPairHash>;
// (annotation name, confidence)
using Tags = std::vector<std::pair<std::string, float>>;
using ImageTags = std::unordered_map<std::string, Tags>;
using RegionTags = std::unordered_map<FileUriRegionId, Tags, FileUriRegionIdPairHash>;
using Scores = std::unordered_map<std::string, float>;
using RegionScores = std::unordered_map<FileUriRegionId, float, FileUriRegionIdPairHash>;
using NameValues = std::unordered_map<std::string, float>;
using FaceGroups =
    std::unordered_map<algorithms::misc::Combination, Scene, algorithms::misc::CombinationHash>;
// (file URI, score), best first
using RankedImages = std::vector<std::pair<std::string, float>>;

}  // namespace qor::tessiv::engine::culling

namespace qor::tessiv::engine {

// --- Scores ---------------------------------------------------------------

// (smallest, largest) confidence per annotation name over the tags of the
// listed keys the map holds; keys it lacks are skipped, and so are
// confidences that are not finite numbers. Both maps hold the same names.
// Instantiated for file URIs and for (file URI, region id).
template <class Key, class Hash>
std::pair<culling::NameValues, culling::NameValues> determineAnnotationMinMax(
    std::vector<Key> const& keys, std::unordered_map<Key, culling::Tags, Hash> const& tags);

// The score of every listed key with at least one tag: the sum of its
// rescaled confidences divided by (its number of tags) x N, N being the
// number of distinct names among the listed keys. A name whose confidences
// span no range rescales to 0. A confidence that is not a finite number is
// ignored, as if the tag were absent. A key listed twice counts twice.
template <class Key, class Hash>
std::unordered_map<Key, float, Hash> determineScores(
    std::vector<Key> const& keys, std::unordered_map<Key, culling::Tags, Hash> const& tags);

// The face score of each photo: the plain mean of the region scores of its
// scored faces in the face collections the combination names, each
// collection's faces among `photos` scored together. Photos without a scored
// face get no entry. Every value of the combination must index
// `faceCollections`.
culling::Scores determineScoresForFaces(culling::Scene const& photos,
                                        algorithms::misc::Combination const& combination,
                                        std::vector<culling::FaceCollection> const& faceCollections,
                                        culling::RegionTags const& regionTags);

// --- Set work -------------------------------------------------------------

// Every non-empty intersection of a scene of `first` with one of `second`,
// ordered by first-list scene, then second-list scene.
std::vector<culling::Scene> intersectSets(std::vector<culling::Scene> const& first,
                                          std::vector<culling::Scene> const& second);

// The common refinement of the collections: the photos sharing one scene in
// every collection. With `addRest` each collection first gets one scene of
// the photos of the other collections it lacks, so every photo ends up in
// some combined scene. TessivException 2 for an empty list.
std::vector<culling::Scene> combineCollections(std::vector<culling::Collection> const& collections,
                                               bool const& addRest);

// The face groups: photos keyed by the ascending indices of the face
// collections holding one of their faces. Every photo with a face lies in
// exactly one group.
culling::FaceGroups combineCollections(std::vector<culling::FaceCollection> const& faceCollections);

// Scores 0 for every one of `photos` that carries tags when `scores` holds
// none: a set of tagged photos none of which carries a named score (one no
// trained network gives here) ranks them equal instead of keeping none of
// them. A photo carries tags when the tag map holds it, even with an empty
// list: a caller that passes only the named scores keeps a photo whose tags
// are all others that way. A photo the map lacks has no tag at all (not yet
// analysed, say) and is never kept. Scores that exist are left alone, so an
// unscored photo still drops out beside scored ones.
void keepUnscored(culling::Scene const& photos, culling::ImageTags const& tags,
                  culling::Scores& scores);

// The same for face scores: a photo carries tags when the region tag map
// holds one of its faces in the face collections the combination names.
// Every value of the combination must index `faceCollections`.
void keepUnscored(culling::Scene const& photos, algorithms::misc::Combination const& combination,
                  std::vector<culling::FaceCollection> const& faceCollections,
                  culling::RegionTags const& regionTags, culling::Scores& scores);

// The scored photos of the scene, best first (equal scores in no defined
// order); photos without a score drop out, unless none has one and they
// carry tags (keepUnscored). TessivException 2 for an empty scene.
culling::RankedImages determineBestImages(culling::Scene const& scene,
                                          culling::ImageTags const& tags);

// Inserts the n best photos of `scores` into `result`; a photo already there
// keeps its earlier score. Among equal scores the choice is not defined.
void addImagesToResult(culling::Scores const& scores, unsigned long const& n,
                       culling::Scores& result);

// The file URIs of the face collection, each once.
culling::Scene stripRegions(culling::FaceCollection const& faceCollection);

}  // namespace qor::tessiv::engine
