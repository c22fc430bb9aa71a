/*
 * Prints annotation query terms and answers hasOr for them. Simple, AND, OR and NOT nodes each
 * print in fully parenthesised form. hasOr gets an isRoot flag that is true only for the call on
 * the top term, and each node passes false down.
 */
#include "qor/tessiv/engine/AnnotationTerm.hpp"

namespace qor::tessiv::engine {

namespace {

// Checks only the dynamic type; an empty pointer gives a null get(), so the result is false.
bool _isNot(std::shared_ptr<AnnotationTerm> const& term) {
  return dynamic_cast<AnnotationTermNot const*>(term.get()) != nullptr;
}

}  // namespace

bool AnnotationTermSimple::hasOr(bool) const { return false; }
std::string AnnotationTermSimple::typeName() const { return "AnnotationTermSimple"; }
std::string AnnotationTermSimple::toString() const { return annotation_; }

// Shared by AND and OR, for example operands a and b with " OR " give "(a OR b)"; nested pairs
// nest their brackets.
std::string detail::AnnotationTermPair::joined(char const* op) const {
  return "(" + annotationTerm1_->toString() + op + annotationTerm2_->toString() + ")";
}

// The argument is ignored: an AND is scored like its operands.
bool AnnotationTermAnd::hasOr(bool) const {
  return annotationTerm1()->hasOr(/*isRoot=*/false) || annotationTerm2()->hasOr(/*isRoot=*/false);
}
std::string AnnotationTermAnd::typeName() const { return "AnnotationTermAnd"; }
std::string AnnotationTermAnd::toString() const { return joined(" AND "); }

// Only the direct operands are inspected.
bool AnnotationTermOr::hasOr(bool isRoot) const {
  // Below the root an OR always counts, so "a AND (b OR c)" reports true.
  if (!isRoot) {
    return true;
  }
  // At the root an OR with a NOT operand does not count: "(NOT a) OR b" gives false, while "a OR
  // b" gives true.
  return !_isNot(annotationTerm1()) && !_isNot(annotationTerm2());
}
std::string AnnotationTermOr::typeName() const { return "AnnotationTermOr"; }
std::string AnnotationTermOr::toString() const { return joined(" OR "); }

// A NOT at the root reports false even when its operand holds an OR; below the root it asks its
// operand.
bool AnnotationTermNot::hasOr(bool isRoot) const {
  return isRoot ? false : annotationTerm_->hasOr(/*isRoot=*/false);
}
std::string AnnotationTermNot::typeName() const { return "AnnotationTermNot"; }
std::string AnnotationTermNot::toString() const {
  return "(NOT " + annotationTerm_->toString() + ")";
}

}  // namespace qor::tessiv::engine
