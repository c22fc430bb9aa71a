/*
 * Tests how annotation-term trees of leaves, AND, OR and NOT nodes are built and released. It
 * covers building from included and excluded keyword lists, predicting the tree's depth from the
 * list lengths, refusing empty names and null operands, and sharing or moving operands in. The
 * helpers take trees apart with dynamic_cast: shape prints a tree as text, leftDepth follows first
 * operands in a loop, and depth recurses over both operands. The last test builds and frees chains
 * of hundreds of thousands of nodes inside a thread with a small stack, so freeing a tree must not
 * use stack space for each level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qor/tessiv/api/data/AnnotationTerm.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"
#include "qor/testing/SmallStackThread.hpp"

namespace qor::tessiv::api {
namespace {

using error_handling::TessivException;
using Term = std::shared_ptr<AnnotationTerm>;

// 256 * 1024 = 262144 bytes, which is about 1.3 bytes for each level of the 200000-level chains
// built below.
constexpr std::size_t kSmallStack = 256 * 1024;

// The name is moved into AnnotationTermSimple, whose constructor refuses an empty name, as the
// refusal test shows.
Term leaf(std::string name) { return std::make_shared<AnnotationTermSimple>(std::move(name)); }

// The tree as text, "And(a, Not(b))"; small trees only.
std::string shape(Term const& term) {
  // A null tree prints as "null", so an empty result from createFromAnnotations can sit in the
  // table like any other shape.
  if (!term) {
    return "null";
  }
  if (auto const* simple = dynamic_cast<AnnotationTermSimple const*>(term.get())) {
    return simple->annotation;
  }
  if (auto const* both = dynamic_cast<AnnotationTermAnd const*>(term.get())) {
    return "And(" + shape(both->annotationTerm1) + ", " + shape(both->annotationTerm2) + ")";
  }
  if (auto const* either = dynamic_cast<AnnotationTermOr const*>(term.get())) {
    return "Or(" + shape(either->annotationTerm1) + ", " + shape(either->annotationTerm2) + ")";
  }
  // Anything that is not a leaf, AND or OR is taken to be a NOT, and the reference dynamic_cast
  // throws std::bad_cast for any other type.
  auto const& negation = dynamic_cast<AnnotationTermNot const&>(*term);
  return "Not(" + shape(negation.annotationTerm) + ")";
}

// The number of nodes from `term` down its first operands.
std::size_t leftDepth(AnnotationTerm const* term) {
  std::size_t depth = 0;
  while (term) {
    ++depth;
    if (auto const* pair = dynamic_cast<detail::AnnotationTermPair const*>(term)) {
      term = pair->annotationTerm1.get();
    } else if (auto const* negation = dynamic_cast<AnnotationTermNot const*>(term)) {
      term = negation->annotationTerm.get();
    } else {
      term = nullptr;
    }
  }
  return depth;
}

// One table row: the included and excluded names, whether each list is joined by OR (true) or by
// AND (false), and the expected shape text.
struct BuildCase {
  std::vector<std::string> included;
  bool includedByOr;
  std::vector<std::string> excluded;
  bool excludedByOr;
  std::string shape;
};

TEST(AnnotationTerms, CreatedFromListsAsLeftNestedChains) {
  // The rows show the rules. Two empty lists give null, and a single name is a bare leaf whatever
  // its flag. Each excluded name is wrapped in Not, and each list folds to the left, so a, b, c
  // joined by OR gives Or(Or(a, b), c). The included and excluded groups are joined by And.
  // Repeated names and surrounding spaces are kept as given.
  const std::vector<BuildCase> cases = {
      {{}, true, {}, true, "null"},
      {{"a"}, true, {}, false, "a"},
      {{"a"}, false, {}, true, "a"},
      {{}, false, {"x"}, false, "Not(x)"},
      {{"a", "b"}, false, {"x", "y"}, true, "And(And(a, b), Or(Not(x), Not(y)))"},
      {{"a", "b", "c"}, true, {"x", "y"}, false, "And(Or(Or(a, b), c), And(Not(x), Not(y)))"},
      {{"a"}, true, {"x", "y", "z"}, true, "And(a, Or(Or(Not(x), Not(y)), Not(z)))"},
      {{" A ", " A "}, true, {}, false, "Or( A ,  A )"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(shape(AnnotationTerm::createFromAnnotations(c.included, c.includedByOr, c.excluded,
                                                          c.excludedByOr)),
              c.shape);
  }
}

// The number of nodes on the longest path from `term` down.
std::size_t depth(AnnotationTerm const* term) {
  if (auto const* pair = dynamic_cast<detail::AnnotationTermPair const*>(term)) {
    return 1 + std::max(depth(pair->annotationTerm1.get()), depth(pair->annotationTerm2.get()));
  }
  if (auto const* negation = dynamic_cast<AnnotationTermNot const*>(term)) {
    return 1 + depth(negation->annotationTerm.get());
  }
  return term ? 1 : 0;
}

// The server refuses keyword lists the engine would refuse by the depth of
// their tree, known before the tree is built.
TEST(AnnotationTerms, TheDepthOfACreatedTreeIsKnownFromTheListLengths) {
  // Pairs of (included, excluded) counts: empty lists, single names that need no joining node, and
  // lengths around a thousand, alone and together. Example: {2, 1} builds And(And(a, a), Not(x)),
  // whose depth is 3.
  for (auto const& [included, excluded] :
       std::vector<std::pair<std::size_t, std::size_t>>{{0, 0},
                                                        {1, 0},
                                                        {0, 1},
                                                        {3, 0},
                                                        {0, 3},
                                                        {1, 1},
                                                        {2, 1},
                                                        {1, 2},
                                                        {5, 2},
                                                        {999, 0},
                                                        {1000, 0},
                                                        {998, 1},
                                                        {0, 999},
                                                        {997, 998}}) {
    // Included names are joined by AND and excluded names by OR. The operator only changes the
    // node types, not the layout, so the measured depth checks depthOfAnnotations for any choice
    // of flags.
    Term const term =
        AnnotationTerm::createFromAnnotations(std::vector<std::string>(included, "a"), false,
                                              std::vector<std::string>(excluded, "x"), true);
    EXPECT_EQ(AnnotationTerm::depthOfAnnotations(included, excluded), depth(term.get()))
        << included << " and " << excluded << " excluded";
  }
}

// what labels the failure messages, build must throw, and description is the exact text expected
// in the exception.
struct Refusal {
  std::string what;
  std::function<void()> build;
  std::string description;
};

TEST(AnnotationTerms, EmptyNamesAndOperandsAreRefused) {
  const std::vector<Refusal> cases = {
      {"empty name", [] { std::make_shared<AnnotationTermSimple>(std::string()); },
       "AnnotationTermSimple: created with empty annotation"},
      {"empty included name",
       [] {
         // The valid first name shows that an empty name later in the list is still refused, with
         // the leaf's own message.
         AnnotationTerm::createFromAnnotations({"a", ""}, true, {}, true);
       },
       "AnnotationTermSimple: created with empty annotation"},
      {"empty excluded name",
       [] { AnnotationTerm::createFromAnnotations({"a"}, true, {""}, true); },
       "AnnotationTermSimple: created with empty annotation"},
      {"AND with a null second operand, shared",
       [] {
         // The null operand is a named const pointer here, which exercises the sharing
         // constructor; the next case passes temporaries, which are moved in.
         Term const a = leaf("a");
         Term const none;
         std::make_shared<AnnotationTermAnd>(a, none);
       },
       "AnnotationTermAnd: created with empty annotationTerm"},
      {"OR with a null first operand, moved in",
       [] { std::make_shared<AnnotationTermOr>(Term(), leaf("b")); },
       "AnnotationTermOr: created with empty annotationTerm"},
      {"NOT of null", [] { std::make_shared<AnnotationTermNot>(Term()); },
       "AnnotationTermNot: created with empty annotationTerm"},
  };
  // Each build must throw TessivException with INVALID_ARGUMENT and the exact text. A build that
  // returns reaches ADD_FAILURE, and any other exception type escapes the catch and fails the
  // test.
  for (auto const& c : cases) {
    try {
      c.build();
      ADD_FAILURE() << c.what << " was accepted";
    } catch (TessivException const& error) {
      EXPECT_EQ(error.statusCode(), error_handling::INVALID_ARGUMENT) << c.what;
      EXPECT_EQ(error.description(), c.description) << c.what;
    }
  }
}

// Pointers passed as lvalues are shared, so a's count goes from 1 to 2. Pointers passed with
// std::move are taken over, leaving the caller's pointers null.
TEST(AnnotationTerms, OperandsAreSharedOrTakenOver) {
  Term a = leaf("a");
  Term b = leaf("b");
  auto sharing = std::make_shared<AnnotationTermAnd>(a, b);
  EXPECT_EQ(sharing->annotationTerm1, a);
  EXPECT_EQ(a.use_count(), 2);

  Term taking = std::make_shared<AnnotationTermOr>(std::move(a), std::move(b));
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);

  // A subtree shared by two trees outlives the release of either.
  Term shared = std::make_shared<AnnotationTermNot>(taking);
  Term first = std::make_shared<AnnotationTermAnd>(shared, leaf("c"));
  Term second = std::make_shared<AnnotationTermOr>(leaf("d"), shared);
  // After these resets, second is the only owner of the Not node left, and through it it keeps
  // taking's Or(a, b) alive.
  shared.reset();
  taking.reset();
  first.reset();
  EXPECT_EQ(shape(second), "Or(d, Not(Or(a, b)))");
}

// Releasing a tree used to recurse once per level, so a chain built from the
// keyword list of one search ended the process on a small stack.
TEST(AnnotationTerms, LongChainsAreReleasedOnASmallStack) {
  // With 200000 names joined by AND, the first-operand path runs through 199999 inner Ands down to
  // the first leaf, which is 200000 nodes. The outer And that joins Not(x) makes 200001.
  constexpr std::size_t kNames = 200000;
  Term middle;
  // Building, measuring and freeing all run on the 256 KiB stack.
  qor::testing::runOnSmallStack(kSmallStack, [&] {
    std::vector<std::string> names(kNames, "tag");
    Term chain = AnnotationTerm::createFromAnnotations(names, false, {"x"}, false);
    ASSERT_EQ(leftDepth(chain.get()), kNames + 1);

    // Together with the AND chain, these give three shapes: freeing is exercised down first
    // operands, single operands and second operands.
    Term negations = leaf("n");
    Term rightNested = leaf("r");
    for (std::size_t i = 0; i < kNames; ++i) {
      negations = std::make_shared<AnnotationTermNot>(std::move(negations));
      rightNested = std::make_shared<AnnotationTermOr>(leaf("r"), std::move(rightNested));
      if (i == kNames / 2) {
        // The Not built when i is 100000 sits on 100000 other Nots and the leaf n, so it heads
        // 100002 nodes, which is kNames / 2 + 2.
        middle = negations;
      }
    }
    // Only the 99999 Nots above middle are freed here; middle and everything below it keep an
    // owner.
    negations.reset();
    rightNested.reset();
    chain.reset();
  });
  // A node someone else still owns keeps its operands.
  EXPECT_EQ(leftDepth(middle.get()), kNames / 2 + 2);
  // middle is now the last owner of its 100002-node chain, so freeing it also has to run on the
  // small stack.
  qor::testing::runOnSmallStack(kSmallStack, [&] { middle.reset(); });
}

}  // namespace
}  // namespace qor::tessiv::api
