// The conversion of keyword expressions into the engine's terms.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ParserTestSupport.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesByTextDescriptionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarFacesRequest.hpp"
#include "qor/testing/SmallStackThread.hpp"

namespace qor::tessiv::api {
namespace annotation_conversion_test {

using testing::refusalOf;
using Term = std::shared_ptr<AnnotationTerm>;

const ApiRequestParser kParser;
constexpr std::size_t kSmallStack = 256 * 1024;
const std::string kEmpty =
    "100 ApiRequestParser: Unable to convert annotations. AnnotationTerm is empty";
const std::string kTooDeep =
    "100 ApiRequestParser: Unable to convert annotations. AnnotationTerm is too deep";

Term leaf(std::string name) { return std::make_shared<AnnotationTermSimple>(std::move(name)); }

// A keyword node of a kind the parser does not know.
class Unknown : public AnnotationTerm {};

// The engine's term of a keyword search for `term`, as text.
std::string converted(Term const& term) {
  auto const request = kParser.parseGetImagesData(GetImagesData(10, false, false, false, term, {}));
  return request->hasAnnotations() ? request->annotations()->toString() : "none";
}

// `levels` nested NOT nodes over a leaf, built without recursion.
Term negations(std::size_t levels) {
  Term term = leaf("n");
  for (std::size_t i = 0; i < levels; ++i) {
    term = std::make_shared<AnnotationTermNot>(std::move(term));
  }
  return term;
}

TEST(KeywordConversion, ShapeAndOrderAreKept) {
  EXPECT_EQ(converted(std::make_shared<AnnotationTermNot>(std::make_shared<AnnotationTermAnd>(
                leaf("a"), std::make_shared<AnnotationTermOr>(leaf("b"), leaf("c"))))),
            "(NOT (a AND (b OR c)))");
  EXPECT_EQ(converted(AnnotationTerm::createFromAnnotations({"a", "b"}, false, {"x", "y"}, true)),
            "((a AND b) AND ((NOT x) OR (NOT y)))");
  EXPECT_EQ(converted(nullptr), "none");

  // A subtree shared twice converts twice, in place.
  Term shared = std::make_shared<AnnotationTermOr>(leaf("p"), leaf("q"));
  EXPECT_EQ(converted(std::make_shared<AnnotationTermAnd>(shared, shared)),
            "((p OR q) AND (p OR q))");
}

TEST(KeywordConversion, EmptyUnknownAndTooDeepNodesAreRefused) {
  auto withNullOperand = std::make_shared<AnnotationTermAnd>(leaf("a"), leaf("b"));
  withNullOperand->annotationTerm2.reset();
  auto negatedNull = std::make_shared<AnnotationTermNot>(leaf("a"));
  negatedNull->annotationTerm.reset();
  const std::vector<std::pair<Term, std::string>> cases = {
      {std::make_shared<AnnotationTermOr>(leaf("a"), withNullOperand), kEmpty},
      {negatedNull, kEmpty},
      {std::make_shared<AnnotationTermAnd>(leaf("a"), std::make_shared<Unknown>()),
       "2 ApiRequestParser: Unable to convert annotations. AnnotationTerm is unknown"},
      {negations(999), "accepted"},
      {negations(1000), kTooDeep},
      {AnnotationTerm::createFromAnnotations(std::vector<std::string>(1000, "t"), true, {}, true),
       "accepted"},
      {AnnotationTerm::createFromAnnotations(std::vector<std::string>(1001, "t"), true, {}, true),
       kTooDeep},
  };
  for (auto const& [term, outcome] : cases) {
    EXPECT_EQ(refusalOf([&] { converted(term); }), outcome);
  }
  // Every member that converts a keyword expression refuses the same way.
  EXPECT_EQ(
      refusalOf([&] { kParser.parseGetImagesCountData(GetImagesCountData(negatedNull, {})); }),
      kEmpty);
  EXPECT_EQ(refusalOf([&] {
              kParser.parseGetImagesByTextDescriptionData(GetImagesByTextDescriptionData(
                  "dog", "F", 5, false, false, negatedNull, 0.5f, {}));
            }),
            kEmpty);
  EXPECT_EQ(refusalOf([&] {
              kParser.parseGetSimilarFacesData(GetSimilarFacesData(
                  1, 0.5f, SimilarFacesConjunction::AND, false, false, "S", "F",
                  std::vector<unsigned long long>{7}, {}, negatedNull, nullptr, {}));
            }),
            kEmpty);
}

// Keyword trees were converted and released by recursion, so the keyword
// list of one search, some hundred thousand names, overflowed the stack and
// ended the process.
TEST(KeywordConversion, HugeKeywordListsAreRefusedOnASmallStack) {
  std::string outcome;
  qor::testing::runOnSmallStack(kSmallStack, [&] {
    Term keywords = AnnotationTerm::createFromAnnotations(
        std::vector<std::string>(200000, "keyword"), false, {"excluded"}, true);
    outcome = refusalOf([&] { converted(keywords); });
    keywords.reset();
  });
  EXPECT_EQ(outcome, kTooDeep);
}

}  // namespace annotation_conversion_test
}  // namespace qor::tessiv::api
