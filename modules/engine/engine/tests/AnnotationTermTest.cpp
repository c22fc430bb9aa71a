/*
 * These tests check the annotation term tree. The helpers below build And, Or, Not and leaf nodes
 * as shared pointers, and each case compares the bracketed text of a tree with what hasOr reports
 * when the term is asked as a root and as a subterm. A second test checks that the node
 * constructors share subtrees passed by copy and take over subtrees passed by move.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "qor/tessiv/engine/AnnotationTerm.hpp"

namespace qor::tessiv::engine {
namespace {

using Term = std::shared_ptr<AnnotationTerm>;

// Every node is held in a shared_ptr, so one subtree can sit under several parents.
Term leaf(std::string name) { return std::make_shared<AnnotationTermSimple>(std::move(name)); }
Term both(Term a, Term b) { return std::make_shared<AnnotationTermAnd>(a, b); }
Term either(Term a, Term b) { return std::make_shared<AnnotationTermOr>(a, b); }
Term negated(Term a) { return std::make_shared<AnnotationTermNot>(a); }

struct TermCase {
  Term term;
  std::string text;
  bool hasOrAsRoot;
  bool hasOrAsSubterm;
};

TEST(AnnotationTerms, TextAndOrStructure) {
  // Example: "(a OR (NOT b))" has an OR, so hasOr(false) is true. Asked as the root, however, it
  // reports false, whereas "(a OR b)" reports true for both. "(a AND (NOT d))" contains no OR at
  // all and reports false twice.
  const std::vector<TermCase> cases = {
      {leaf("beach"), "beach", false, false},
      {leaf("two words"), "two words", false, false},
      {either(leaf("a"), leaf("b")), "(a OR b)", true, true},
      {either(leaf("a"), negated(leaf("b"))), "(a OR (NOT b))", false, true},
      {either(negated(leaf("a")), leaf("b")), "((NOT a) OR b)", false, true},
      {either(leaf("a"), both(negated(leaf("b")), negated(leaf("c")))),
       "(a OR ((NOT b) AND (NOT c)))", true, true},
      {negated(either(leaf("a"), leaf("b"))), "(NOT (a OR b))", false, true},
      {both(leaf("a"), either(leaf("b"), leaf("c"))), "(a AND (b OR c))", true, true},
      {both(either(leaf("a"), leaf("b")), negated(leaf("c"))), "((a OR b) AND (NOT c))", true,
       true},
      {both(leaf("a"), negated(leaf("d"))), "(a AND (NOT d))", false, false},
      {both(leaf("a"), either(leaf("b"), negated(leaf("c")))), "(a AND (b OR (NOT c)))", true,
       true},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.term->toString(), c.text);
    EXPECT_EQ(c.term->hasOr(true), c.hasOrAsRoot) << c.text;
    EXPECT_EQ(c.term->hasOr(false), c.hasOrAsSubterm) << c.text;
  }
}

TEST(AnnotationTerms, SubtreesAreSharedOrTakenOver) {
  Term shared = leaf("a");
  Term other = leaf("b");
  AnnotationTermAnd sharing(shared, other);
  EXPECT_EQ(sharing.annotationTerm1(), shared);
  // The count is 2 because the local variable and the And node each hold the leaf.
  EXPECT_EQ(shared.use_count(), 2);

  AnnotationTermOr taking(std::move(shared), std::move(other));
  // Moving out of a std::shared_ptr leaves the source null. The Or node is now the only owner of
  // both leaves.
  EXPECT_EQ(shared, nullptr);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(taking.toString(), "(a OR b)");
  EXPECT_EQ(taking.typeName(), "AnnotationTermOr");
}

}  // namespace
}  // namespace qor::tessiv::engine
