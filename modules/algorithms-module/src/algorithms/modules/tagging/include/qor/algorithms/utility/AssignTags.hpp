#pragma once

// From scores by node index to tags with confidences, under the rules of
// the tagger's vocabulary: unassignable nodes, dismissal, required
// companions, softmax groups, ancestors, associated tags and whole-image
// tags. Thresholds and the "global" flag are the taggers' own business.

#include <utility>
#include <vector>

#include "qor/algorithms/tagging/AnnotationTree.hpp"
#include "qor/algorithms/tagging/TaggingResults.hpp"

namespace qor::algorithms::utility {

/// Scores of one image or region: (node index, score), handled in order.
using ScoreList = std::vector<std::pair<unsigned, float>>;

/// Pairs `scores` with `results` and each region's scores with that
/// region's results, and for each pair appends the tags its scores emit (a
/// name already in the target list keeps the larger confidence). Whole-image
/// tags, and every tag when `assignToImage`, go to `results`. Dismissal acts
/// within one score list only. An entry whose score is not a number counts
/// as absent: it emits, dismisses and requires nothing.
///
/// std::runtime_error "assignTags - Incompatible sizes of lists!" (nothing
/// written) when the region lists differ in number, "assignTags -
/// Unrecognized id <id>" for an index without node (earlier tags stay
/// written); AnnotationMap::getNode's errors for rules naming a missing node.
/// Pure apart from the result lists; the map is only read.
void assignTags(ScoreList const& scores, tagging::AnnotationMap const& annotationMap,
                std::vector<tagging::AnnotationResult>& results,
                std::vector<ScoreList> const& regionScores,
                std::vector<std::vector<tagging::AnnotationResult>>& regionResults,
                bool const& assignToImage);

/// The same for one score list and no regions.
void assignTags(ScoreList const& scores, tagging::AnnotationMap const& annotationMap,
                std::vector<tagging::AnnotationResult>& results);

}  // namespace qor::algorithms::utility
