#pragma once

// Keyword expressions over annotation names: leaves name one annotation,
// inner nodes combine terms with AND, OR and NOT.
//
// Terms are immutable after construction and held through shared pointers,
// so one subtree may belong to several trees and may be read from any number
// of threads. Operands are never empty: the engine API refuses an empty or
// unknown term before any node is built. Consumers tell the kinds apart by
// dynamic type, never by typeName().

#include <memory>
#include <string>
#include <utility>

namespace qor::tessiv::engine {

class AnnotationTerm {
 public:
  virtual ~AnnotationTerm() = default;

  // Whether the term counts as containing an OR. Asked with true of a
  // filter's root, with false of every subterm; hasOr(false) answers whether
  // an OR node occurs anywhere in the tree. A root OR with a NOT as a direct
  // operand answers false, since its matches cannot be scored as an OR.
  virtual bool hasOr(bool isRoot) const = 0;

  // The class name, for texts.
  virtual std::string typeName() const = 0;

  // The term as text: a leaf is its name as given; every inner node adds one
  // pair of parentheses, as in "((a OR b) AND (NOT c))". Names are not
  // escaped.
  virtual std::string toString() const = 0;

 protected:
  AnnotationTerm() = default;
  AnnotationTerm(AnnotationTerm const&) = default;
  AnnotationTerm& operator=(AnnotationTerm const&) = default;
};

// A leaf: one annotation name.
class AnnotationTermSimple : public AnnotationTerm {
 public:
  explicit AnnotationTermSimple(std::string const& annotation) : annotation_(annotation) {}
  explicit AnnotationTermSimple(std::string&& annotation) : annotation_(std::move(annotation)) {}

  std::string const& annotation() const { return annotation_; }

  bool hasOr(bool isRoot) const override;
  std::string typeName() const override;
  std::string toString() const override;

 private:
  std::string annotation_;
};

namespace detail {

// The two operands of AND and OR; the copying constructor shares them with
// the caller, the moving one takes them over.
class AnnotationTermPair : public AnnotationTerm {
 public:
  AnnotationTermPair(std::shared_ptr<AnnotationTerm> const& term1,
                     std::shared_ptr<AnnotationTerm> const& term2)
      : annotationTerm1_(term1), annotationTerm2_(term2) {}
  AnnotationTermPair(std::shared_ptr<AnnotationTerm>&& term1,
                     std::shared_ptr<AnnotationTerm>&& term2)
      : annotationTerm1_(std::move(term1)), annotationTerm2_(std::move(term2)) {}

  std::shared_ptr<AnnotationTerm> const& annotationTerm1() const { return annotationTerm1_; }
  std::shared_ptr<AnnotationTerm> const& annotationTerm2() const { return annotationTerm2_; }

 protected:
  // "(" first operator second ")".
  std::string joined(char const* op) const;

 private:
  std::shared_ptr<AnnotationTerm> annotationTerm1_;
  std::shared_ptr<AnnotationTerm> annotationTerm2_;
};

}  // namespace detail

// Both operands must hold.
class AnnotationTermAnd : public detail::AnnotationTermPair {
 public:
  using AnnotationTermPair::AnnotationTermPair;

  bool hasOr(bool isRoot) const override;
  std::string typeName() const override;
  std::string toString() const override;
};

// At least one operand must hold.
class AnnotationTermOr : public detail::AnnotationTermPair {
 public:
  using AnnotationTermPair::AnnotationTermPair;

  bool hasOr(bool isRoot) const override;
  std::string typeName() const override;
  std::string toString() const override;
};

// The operand must not hold.
class AnnotationTermNot : public AnnotationTerm {
 public:
  explicit AnnotationTermNot(std::shared_ptr<AnnotationTerm> const& term) : annotationTerm_(term) {}
  explicit AnnotationTermNot(std::shared_ptr<AnnotationTerm>&& term)
      : annotationTerm_(std::move(term)) {}

  std::shared_ptr<AnnotationTerm> const& annotationTerm() const { return annotationTerm_; }

  bool hasOr(bool isRoot) const override;
  std::string typeName() const override;
  std::string toString() const override;

 private:
  std::shared_ptr<AnnotationTerm> annotationTerm_;
};

}  // namespace qor::tessiv::engine
