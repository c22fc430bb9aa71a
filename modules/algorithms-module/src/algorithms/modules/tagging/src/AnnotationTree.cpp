/*
 * Finds and indexes the nodes of a tag tree. Groups and the root share one depth-first, pre-order
 * walk over their children that recurses through each group's own findNode, so a name is matched
 * by its first node in document order. AnnotationMap instead walks the tree once breadth-first
 * when it is built and keeps raw pointers into it; they stay valid because the map owns the root,
 * and a move carries the owning pointer and the indices together. checkValidity asks the root, so
 * it needs the finished tree.
 */
#include "qor/algorithms/tagging/AnnotationTree.hpp"

#include <deque>
#include <stdexcept>

namespace qor::algorithms::tagging {

namespace {

// The first node bearing `name` in a depth-first, pre-order walk of `children`.
AnnotationNode const* _findIn(std::vector<std::unique_ptr<AnnotationNode>> const& children,
                              std::string const& name) {
  for (auto const& child : children) {
    // A group is searched whole, its own name first, before its later siblings, so a match deep
    // inside it beats a same-named leaf further along.
    if (auto const* group = dynamic_cast<AnnotationGroup const*>(child.get())) {
      if (auto const* found = group->findNode(name, /*noThrow=*/true)) return found;
    } else if (child->name == name) {
      return child.get();
    }
  }
  return nullptr;
}

// Children go last to first, the reverse of their making.
void _destroyBackwards(std::vector<std::unique_ptr<AnnotationNode>>& children) {
  while (!children.empty()) children.pop_back();
}

}  // namespace

AnnotationNode::~AnnotationNode() = default;

void AnnotationNode::checkValidity(AnnotationRoot const& root) const {
  // An empty list checks nothing; the first missing name stops the check.
  for (auto const* names : {&associated, &dismiss, &required}) {
    for (auto const& other : *names) {
      if (root.findNode(other, /*noThrow=*/true) == nullptr) {
        throw std::runtime_error(other + " has no corresponding node in tree!");
      }
    }
  }
}

bool AnnotationNode::isInSubtreeOf(std::string const& ancestorName) const {
  // The walk starts at the parent, so a node never counts as its own ancestor, and a node directly
  // under the root answers false.
  for (AnnotationNode const* ancestor = parent; ancestor != nullptr; ancestor = ancestor->parent) {
    if (ancestor->name == ancestorName) return true;
  }
  return false;
}

// Each child group's own destructor repeats this for its children.
AnnotationGroup::~AnnotationGroup() { _destroyBackwards(children); }

void AnnotationGroup::checkValidity(AnnotationRoot const& root) const {
  AnnotationNode::checkValidity(root);
  for (auto const& child : children) child->checkValidity(root);
}

AnnotationNode const* AnnotationGroup::findNode(std::string const& wanted, bool noThrow) const {
  if (name == wanted) return this;
  if (auto const* found = _findIn(children, wanted)) return found;
  if (noThrow) return nullptr;
  throw std::runtime_error("findNode: annotation node not found: " + wanted);
}

AnnotationRoot::~AnnotationRoot() { _destroyBackwards(children); }

AnnotationNode const* AnnotationRoot::findNode(std::string const& name, bool noThrow) const {
  if (auto const* found = _findIn(children, name)) return found;
  if (noThrow) return nullptr;
  throw std::runtime_error("AnnotationRoot::findNode: annotation node not found: " + name);
}

AnnotationMap::AnnotationMap() = default;

AnnotationMap::AnnotationMap(std::unique_ptr<AnnotationRoot> root) : root_(std::move(root)) {
  if (!root_) return;
  std::deque<AnnotationNode const*> queue;
  for (auto const& child : root_->children) queue.push_back(child.get());
  while (!queue.empty()) {
    AnnotationNode const* node = queue.front();
    queue.pop_front();
    // A null child is skipped: neither listed nor indexed.
    if (node == nullptr) continue;
    nodes_.push_back(node);
    // Assignment overwrites, so the later node wins: a leaf "dog" under the root and another
    // inside a group leave the name pointing at the nested one, which is dequeued later.
    nodesByName_[node->name] = node;
    // Nodes without hasIndex get no id entry, so their default -1 is never looked up.
    if (node->hasIndex) nodesById_[node->index] = node;
    if (auto const* group = dynamic_cast<AnnotationGroup const*>(node)) {
      for (auto const& child : group->children) queue.push_back(child.get());
    }
  }
}

AnnotationMap::AnnotationMap(AnnotationMap&&) noexcept = default;
AnnotationMap& AnnotationMap::operator=(AnnotationMap&&) noexcept = default;
AnnotationMap::~AnnotationMap() = default;

bool AnnotationMap::hasId(int const& id) const { return nodesById_.count(id) != 0; }

AnnotationNode const& AnnotationMap::getNode(int const& id) const {
  auto const found = nodesById_.find(id);
  if (found == nodesById_.end()) {
    throw std::runtime_error("AnnotationMap::getNode - Could not find node with id '" +
                             std::to_string(id) + "'");
  }
  return *found->second;
}

bool AnnotationMap::hasName(std::string const& name) const { return nodesByName_.count(name) != 0; }

AnnotationNode const& AnnotationMap::getNode(std::string const& name) const {
  auto const found = nodesByName_.find(name);
  if (found == nodesByName_.end()) {
    throw std::runtime_error("AnnotationMap::getNode - Could not find node with name '" + name +
                             "'");
  }
  return *found->second;
}

std::set<std::string> AnnotationMap::getAllAssignableNodesNames(bool includeDeprecated) const {
  std::set<std::string> names;
  for (AnnotationNode const* node : nodes_) {
    if (!node->unassignable && (includeDeprecated || !node->deprecated)) names.insert(node->name);
    // Associated names go in whatever the naming node's own flags are, and whether or not any node
    // bears them.
    names.insert(node->associated.begin(), node->associated.end());
  }
  return names;
}

}  // namespace qor::algorithms::tagging
