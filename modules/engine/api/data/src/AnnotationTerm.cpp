#include "qor/tessiv/api/data/AnnotationTerm.hpp"

#include <algorithm>
#include <utility>

#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api {

namespace {

using error_handling::TessivException;
using Term = std::shared_ptr<AnnotationTerm>;

void _requireOperand(Term const& term, char const* kind) {
  if (!term) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          std::string(kind) + ": created with empty annotationTerm");
  }
}

bool _isInnerNode(AnnotationTerm const* term) {
  return dynamic_cast<detail::AnnotationTermPair const*>(term) != nullptr ||
         dynamic_cast<AnnotationTermNot const*>(term) != nullptr;
}

// Moves `operand` into `pending` when releasing it would destroy an inner
// node, that is when nobody else owns it. A leaf or a shared node stays where
// it is: releasing it recurses no further. Short of memory, the operand stays
// and is released recursively as before.
void _defer(Term& operand, std::vector<Term>& pending) noexcept {
  if (operand.use_count() != 1 || !_isInnerNode(operand.get())) {
    return;
  }
  try {
    pending.push_back(std::move(operand));
  } catch (...) {
  }
}

void _deferOperands(AnnotationTerm& term, std::vector<Term>& pending) noexcept {
  if (auto* pair = dynamic_cast<detail::AnnotationTermPair*>(&term)) {
    _defer(pair->annotationTerm1, pending);
    _defer(pair->annotationTerm2, pending);
  } else if (auto* negation = dynamic_cast<AnnotationTermNot*>(&term)) {
    _defer(negation->annotationTerm, pending);
  }
}

// Releases the operands of a node being destroyed one node at a time: each
// node taken from the work list gives up its solely owned inner operands to
// the list before it dies, so its own destructor finds nothing deep to free.
void _releaseOperands(AnnotationTerm& term) noexcept {
  std::vector<Term> pending;
  _deferOperands(term, pending);
  while (!pending.empty()) {
    Term next = std::move(pending.back());
    pending.pop_back();
    _deferOperands(*next, pending);
  }
}

// One part of createFromAnnotations: `term` joined onto the chain `part`.
void _join(Term& part, Term&& term, bool joinedByOr) {
  if (!part) {
    part = std::move(term);
  } else if (joinedByOr) {
    part = std::make_shared<AnnotationTermOr>(std::move(part), std::move(term));
  } else {
    part = std::make_shared<AnnotationTermAnd>(std::move(part), std::move(term));
  }
}

}  // namespace

AnnotationTerm::~AnnotationTerm() = default;

Term AnnotationTerm::createFromAnnotations(std::vector<std::string> const& annotations,
                                           bool annotationsJoinedByOr,
                                           std::vector<std::string> const& excludedAnnotations,
                                           bool excludedJoinedByOr) {
  Term result;
  for (auto const& annotation : annotations) {
    _join(result, std::make_shared<AnnotationTermSimple>(annotation), annotationsJoinedByOr);
  }
  if (!excludedAnnotations.empty()) {
    Term excluded;
    for (auto const& annotation : excludedAnnotations) {
      _join(excluded,
            std::make_shared<AnnotationTermNot>(std::make_shared<AnnotationTermSimple>(annotation)),
            excludedJoinedByOr);
    }
    _join(result, std::move(excluded), /*joinedByOr=*/false);
  }
  return result;
}

std::size_t AnnotationTerm::depthOfAnnotations(std::size_t annotationCount,
                                               std::size_t excludedAnnotationCount) {
  // A chain of n names is n levels deep; a negated name adds one.
  std::size_t const excluded = excludedAnnotationCount == 0 ? 0 : excludedAnnotationCount + 1;
  if (annotationCount == 0 || excluded == 0) return std::max(annotationCount, excluded);
  return std::max(annotationCount, excluded) + 1;
}

AnnotationTermSimple::AnnotationTermSimple(std::string const& annotation)
    : AnnotationTermSimple(std::string(annotation)) {}

AnnotationTermSimple::AnnotationTermSimple(std::string&& annotation)
    : annotation(std::move(annotation)) {
  if (this->annotation.empty()) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          "AnnotationTermSimple: created with empty annotation");
  }
}

AnnotationTermSimple::~AnnotationTermSimple() = default;

detail::AnnotationTermPair::AnnotationTermPair(Term const& term1, Term const& term2,
                                               char const* kind)
    : AnnotationTermPair(Term(term1), Term(term2), kind) {}

detail::AnnotationTermPair::AnnotationTermPair(Term&& term1, Term&& term2, char const* kind)
    : annotationTerm1(std::move(term1)), annotationTerm2(std::move(term2)) {
  _requireOperand(annotationTerm1, kind);
  _requireOperand(annotationTerm2, kind);
}

detail::AnnotationTermPair::~AnnotationTermPair() { _releaseOperands(*this); }

AnnotationTermAnd::AnnotationTermAnd(Term const& annotationTerm1, Term const& annotationTerm2)
    : AnnotationTermPair(annotationTerm1, annotationTerm2, "AnnotationTermAnd") {}

AnnotationTermAnd::AnnotationTermAnd(Term&& annotationTerm1, Term&& annotationTerm2)
    : AnnotationTermPair(std::move(annotationTerm1), std::move(annotationTerm2),
                         "AnnotationTermAnd") {}

AnnotationTermAnd::~AnnotationTermAnd() = default;

AnnotationTermOr::AnnotationTermOr(Term const& annotationTerm1, Term const& annotationTerm2)
    : AnnotationTermPair(annotationTerm1, annotationTerm2, "AnnotationTermOr") {}

AnnotationTermOr::AnnotationTermOr(Term&& annotationTerm1, Term&& annotationTerm2)
    : AnnotationTermPair(std::move(annotationTerm1), std::move(annotationTerm2),
                         "AnnotationTermOr") {}

AnnotationTermOr::~AnnotationTermOr() = default;

AnnotationTermNot::AnnotationTermNot(Term const& annotationTerm)
    : AnnotationTermNot(Term(annotationTerm)) {}

AnnotationTermNot::AnnotationTermNot(Term&& annotationTerm)
    : annotationTerm(std::move(annotationTerm)) {
  _requireOperand(this->annotationTerm, "AnnotationTermNot");
}

AnnotationTermNot::~AnnotationTermNot() { _releaseOperands(*this); }

}  // namespace qor::tessiv::api
