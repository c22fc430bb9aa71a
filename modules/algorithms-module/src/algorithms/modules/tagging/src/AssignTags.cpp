#include "qor/algorithms/utility/AssignTags.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qor::algorithms::utility {

namespace {

using tagging::AnnotationMap;
using tagging::AnnotationNode;
using tagging::AnnotationResult;
using Names = std::vector<std::string>;

bool _contains(Names const& names, std::string const& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

AnnotationNode const& _nodeOf(AnnotationMap const& map, unsigned id) {
  int const index = static_cast<int>(id);
  if (!map.hasId(index)) {
    throw std::runtime_error("assignTags - Unrecognized id " + std::to_string(id));
  }
  return map.getNode(index);
}

bool _isScored(ScoreList const& scores, AnnotationNode const& node) {
  return node.hasIndex && std::any_of(scores.begin(), scores.end(), [&](auto const& entry) {
           return entry.first == static_cast<unsigned>(node.index);
         });
}

bool _hasAllRequired(ScoreList const& scores, AnnotationNode const& node,
                     AnnotationMap const& map) {
  return std::all_of(node.required.begin(), node.required.end(),
                     [&](std::string const& name) { return _isScored(scores, map.getNode(name)); });
}

// Whether a competitor of the same softmax group scored higher. Nodes of one
// family (associated, ancestor or descendant) do not compete; equal scores
// do not suppress each other.
bool _losesSoftmax(ScoreList const& scores, AnnotationNode const& node, float score,
                   AnnotationMap const& map) {
  if (!node.hasSoftmaxGroup) return false;
  for (auto const& [otherId, otherScore] : scores) {
    AnnotationNode const& other = _nodeOf(map, otherId);
    if (!other.hasSoftmaxGroup || other.softmaxGroup != node.softmaxGroup) continue;
    if (_contains(node.associated, other.name) || other.isInSubtreeOf(node.name) ||
        node.isInSubtreeOf(other.name)) {
      continue;
    }
    if (otherScore > score) return true;
  }
  return false;
}

// The node's name, its ancestors up to the first dismissed one (unassignable
// ones passed over), then its associated names that are neither dismissed
// nor unassignable.
Names _namesToEmit(AnnotationNode const& node, Names const& dismissed, AnnotationMap const& map) {
  Names names{node.name};
  for (AnnotationNode const* ancestor = node.parent; ancestor != nullptr;
       ancestor = ancestor->parent) {
    if (_contains(dismissed, ancestor->name)) break;
    if (!ancestor->unassignable) names.push_back(ancestor->name);
  }
  for (std::string const& name : node.associated) {
    if (!_contains(dismissed, name) && !map.getNode(name).unassignable) names.push_back(name);
  }
  return names;
}

void _merge(std::vector<AnnotationResult>& target, std::string const& name, float score) {
  auto const existing = std::find_if(target.begin(), target.end(),
                                     [&](AnnotationResult const& r) { return r.name == name; });
  if (existing == target.end()) {
    target.emplace_back(name, score);
  } else {
    existing->confidence = std::max(existing->confidence, score);
  }
}

// The entries whose score is a number, every id checked. A score that is
// not a number says nothing about the photo (a network without trained
// weights for its role gives one): stored, it would be a tag without
// confidence that a search still finds.
ScoreList _numbered(ScoreList const& scores, AnnotationMap const& map) {
  ScoreList kept;
  for (auto const& entry : scores) {
    _nodeOf(map, entry.first);
    if (!std::isnan(entry.second)) kept.push_back(entry);
  }
  return kept;
}

void _assignList(ScoreList const& allScores, AnnotationMap const& map,
                 std::vector<AnnotationResult>& imageResults,
                 std::vector<AnnotationResult>& ownResults, bool assignToImage) {
  ScoreList const scores = _numbered(allScores, map);
  Names dismissed;
  for (auto const& entry : scores) {
    Names const& names = _nodeOf(map, entry.first).dismiss;
    dismissed.insert(dismissed.end(), names.begin(), names.end());
  }
  for (auto const& [id, score] : scores) {
    AnnotationNode const& node = _nodeOf(map, id);
    if (node.unassignable || !_hasAllRequired(scores, node, map) ||
        _contains(dismissed, node.name) || _losesSoftmax(scores, node, score, map)) {
      continue;
    }
    for (std::string const& name : _namesToEmit(node, dismissed, map)) {
      bool const toImage = assignToImage || map.getNode(name).entireImage;
      _merge(toImage ? imageResults : ownResults, name, score);
    }
  }
}

}  // namespace

void assignTags(ScoreList const& scores, tagging::AnnotationMap const& annotationMap,
                std::vector<tagging::AnnotationResult>& results,
                std::vector<ScoreList> const& regionScores,
                std::vector<std::vector<tagging::AnnotationResult>>& regionResults,
                bool const& assignToImage) {
  if (regionScores.size() != regionResults.size()) {
    throw std::runtime_error("assignTags - Incompatible sizes of lists!");
  }
  _assignList(scores, annotationMap, results, results, assignToImage);
  for (std::size_t i = 0; i < regionScores.size(); ++i) {
    _assignList(regionScores[i], annotationMap, results, regionResults[i], assignToImage);
  }
}

void assignTags(ScoreList const& scores, tagging::AnnotationMap const& annotationMap,
                std::vector<tagging::AnnotationResult>& results) {
  std::vector<std::vector<tagging::AnnotationResult>> noRegionResults;
  assignTags(scores, annotationMap, results, {}, noRegionResults, false);
}

}  // namespace qor::algorithms::utility
