#pragma once

// Keyword expressions of the search requests: a tree of AnnotationTerm nodes
// over annotation names, held by shared pointers. Standard C++ only.
//
// Leaves name one annotation; AND, OR and NOT combine terms. The constructors
// take (share or move in) their fields first and then check them, throwing
// TessivException 100 for an empty name or an empty operand. Nothing changes
// a node after construction, so subtrees may be shared between trees and
// threads; readers tell the kinds apart by dynamic type and read the public
// fields. A node lives as long as its last shared pointer.
//
// Releasing a tree never recurses: a node releases the chain of operands that
// it alone owns in a loop, so trees of any depth (the server builds them from
// keyword lists of any length) are released on small thread stacks. A thread
// that makes a new owner of an inner node from a weak pointer while the last
// other owner releases the tree may find that node's operands emptied.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qor::tessiv::api {

// The deepest keyword tree the engine takes, the root counted as level 1;
// the engine refuses a deeper one with status 100.
inline constexpr std::size_t MAX_ANNOTATION_TERM_DEPTH = 1000;

class AnnotationTerm {
 public:
  AnnotationTerm() = default;
  virtual ~AnnotationTerm();

  // The included names joined into a left-nested chain (the previous result
  // always the left operand) by OR or AND, and the excluded names, each
  // negated, joined likewise; both parts joined by AND, the included part on
  // the left. Null when both lists are empty; a lone part or a lone name
  // stands by itself. Names are used unchanged. An empty name throws the
  // leaf's TessivException 100 and releases the partly built tree.
  static std::shared_ptr<AnnotationTerm> createFromAnnotations(
      std::vector<std::string> const& annotations, bool annotationsJoinedByOr,
      std::vector<std::string> const& excludedAnnotations, bool excludedJoinedByOr);

  // The depth of the tree createFromAnnotations builds from lists of these
  // lengths (0 for no tree), computed without building it.
  static std::size_t depthOfAnnotations(std::size_t annotationCount,
                                        std::size_t excludedAnnotationCount);
};

// The photo carries the annotation with this name.
class AnnotationTermSimple : public AnnotationTerm {
 public:
  // TessivException 100 "AnnotationTermSimple: created with empty annotation".
  explicit AnnotationTermSimple(std::string const& annotation);
  explicit AnnotationTermSimple(std::string&& annotation);
  ~AnnotationTermSimple() override;

  std::string annotation;
};

namespace detail {

// The two operands of AND and OR. The copying constructor shares them with
// the caller, the moving one takes them over; both then refuse an empty one
// with TessivException 100 "<kind>: created with empty annotationTerm".
class AnnotationTermPair : public AnnotationTerm {
 public:
  ~AnnotationTermPair() override;

  std::shared_ptr<AnnotationTerm> annotationTerm1;
  std::shared_ptr<AnnotationTerm> annotationTerm2;

 protected:
  AnnotationTermPair(std::shared_ptr<AnnotationTerm> const& term1,
                     std::shared_ptr<AnnotationTerm> const& term2, char const* kind);
  AnnotationTermPair(std::shared_ptr<AnnotationTerm>&& term1,
                     std::shared_ptr<AnnotationTerm>&& term2, char const* kind);
};

}  // namespace detail

// Both operands hold.
class AnnotationTermAnd : public detail::AnnotationTermPair {
 public:
  AnnotationTermAnd(std::shared_ptr<AnnotationTerm> const& annotationTerm1,
                    std::shared_ptr<AnnotationTerm> const& annotationTerm2);
  AnnotationTermAnd(std::shared_ptr<AnnotationTerm>&& annotationTerm1,
                    std::shared_ptr<AnnotationTerm>&& annotationTerm2);
  ~AnnotationTermAnd() override;
};

// At least one operand holds.
class AnnotationTermOr : public detail::AnnotationTermPair {
 public:
  AnnotationTermOr(std::shared_ptr<AnnotationTerm> const& annotationTerm1,
                   std::shared_ptr<AnnotationTerm> const& annotationTerm2);
  AnnotationTermOr(std::shared_ptr<AnnotationTerm>&& annotationTerm1,
                   std::shared_ptr<AnnotationTerm>&& annotationTerm2);
  ~AnnotationTermOr() override;
};

// The operand does not hold. TessivException 100 "AnnotationTermNot: created
// with empty annotationTerm" for an empty operand.
class AnnotationTermNot : public AnnotationTerm {
 public:
  explicit AnnotationTermNot(std::shared_ptr<AnnotationTerm> const& annotationTerm);
  explicit AnnotationTermNot(std::shared_ptr<AnnotationTerm>&& annotationTerm);
  ~AnnotationTermNot() override;

  std::shared_ptr<AnnotationTerm> annotationTerm;
};

}  // namespace qor::tessiv::api
