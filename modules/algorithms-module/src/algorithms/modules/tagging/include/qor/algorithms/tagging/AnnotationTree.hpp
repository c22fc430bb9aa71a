#pragma once

// The tree of tags a tagger can emit, read from its annotation definition
// file (XmlAnnotationsParser.hpp), and AnnotationMap, the tagger's
// vocabulary: the tree with lookups by index and by name. Built once while
// the tagger receives its parameters, only read afterwards; reads from
// several threads need no lock. Names and indices need not be unique: the
// lookups keep the last node in breadth-first order that bears one.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace qor::algorithms::tagging {

class AnnotationRoot;

/// One tag and the rules the tag assignment applies to it. Public fields:
/// the parser fills them, the taggers read them.
class AnnotationNode {
 public:
  /// Looks up every name of `associated`, then `dismiss`, then `required`
  /// with root.findNode(name, true); the first one missing throws
  /// std::runtime_error "<name> has no corresponding node in tree!".
  virtual void checkValidity(AnnotationRoot const& root) const;
  virtual ~AnnotationNode();

  /// Whether an ancestor (parent, its parent, ...) bears exactly `name`; the
  /// node's own name is not compared.
  bool isInSubtreeOf(std::string const& name) const;

  std::string name;                     ///< the tag name emitted
  bool hasIndex = false;                ///< whether `index` was given
  std::int32_t index = -1;              ///< how a tagger's scores address the node
  std::vector<std::string> associated;  ///< emitted together with this node
  std::vector<std::string> dismiss;     ///< not emitted when this node is scored
  std::vector<std::string> required;    ///< must be scored too for this node to be emitted
  bool unassignable = false;            ///< never emitted itself
  bool deprecated = false;              ///< valid for older data, no longer assigned
  bool hasThreshold = false;
  float threshold = std::numeric_limits<float>::infinity();  ///< for the tagger's own use
  bool global = false;                                       ///< scene rather than object content
  bool entireImage = false;  ///< assigned to the whole image even from a region
  bool hasSoftmaxGroup = false;
  std::int32_t softmaxGroup = -1;    ///< only the best scored of a group is emitted
  AnnotationNode* parent = nullptr;  ///< the enclosing group; null under the root
};

class AnnotationLeaf : public AnnotationNode {};

class AnnotationGroup : public AnnotationNode {
 public:
  ~AnnotationGroup() override;

  /// The node check on the group itself, then on every child in order.
  void checkValidity(AnnotationRoot const& root) const override;

  /// The group itself when it bears `name`, else the first match of a
  /// depth-first, pre-order walk of its children. Not found: null with
  /// `noThrow`, else std::runtime_error "findNode: annotation node not
  /// found: <name>".
  AnnotationNode const* findNode(std::string const& name, bool noThrow) const;

  std::vector<std::unique_ptr<AnnotationNode>> children;  ///< in document order
};

class AnnotationRoot {
 public:
  virtual ~AnnotationRoot();

  /// The first match of a depth-first, pre-order walk. Not found: null with
  /// `noThrow`, else std::runtime_error "AnnotationRoot::findNode: annotation
  /// node not found: <name>".
  AnnotationNode const* findNode(std::string const& name, bool noThrow) const;

  std::vector<std::unique_ptr<AnnotationNode>> children;  ///< in document order
};

/// A tagger's vocabulary. Movable; lookups never change it.
class AnnotationMap {
 public:
  AnnotationMap();
  /// Takes the tree over and indexes every node (breadth-first; a later node
  /// wins a name or index that occurs twice).
  explicit AnnotationMap(std::unique_ptr<AnnotationRoot> root);
  AnnotationMap(AnnotationMap&&) noexcept;
  AnnotationMap& operator=(AnnotationMap&&) noexcept;
  ~AnnotationMap();

  bool hasId(int const& id) const;
  /// std::runtime_error "AnnotationMap::getNode - Could not find node with
  /// id '<id>'" when missing.
  AnnotationNode const& getNode(int const& id) const;
  bool hasName(std::string const& name) const;
  /// std::runtime_error "AnnotationMap::getNode - Could not find node with
  /// name '<name>'" when missing.
  AnnotationNode const& getNode(std::string const& name) const;

  /// The names of every assignable node (deprecated ones only with
  /// `includeDeprecated`) and every name any node lists as associated,
  /// sorted bytewise. What a tagger's getAnnotations answers (with true).
  std::set<std::string> getAllAssignableNodesNames(bool includeDeprecated) const;

  /// Every node, level by level, each level in document order.
  std::vector<AnnotationNode const*> const& nodes() const { return nodes_; }

 private:
  std::unique_ptr<AnnotationRoot> root_;
  std::map<std::int32_t, AnnotationNode const*> nodesById_;
  std::map<std::string, AnnotationNode const*> nodesByName_;
  std::vector<AnnotationNode const*> nodes_;
};

}  // namespace qor::algorithms::tagging
