// Keyword search run end to end on a database made by sqliteCreate: which
// photos a term selects, how they are scored and ordered, restrictions,
// count mode, and the refusal of an empty term.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/database/operations/GetFilteredImagesOperation.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/RetrievalResult.hpp"

namespace qor::tessiv::engine::database {
namespace {

using namespace operations;
using namespace qor::tessiv::testing::terms;
using qor::tessiv::testing::expectInvalidArgument;

// Photos 1 to 4 (custom ids 101 to 104); photo 4 has no tags. Photo 1 has
// dog twice, on two regions by two taggers.
class FilteredImageCompositionTest : public qor::tessiv::testing::SqlCompositionTest {
 protected:
  // Photo 1 has dog at 0.9 on region 1 (Tagger) and 0.95 on region 2 (Other); photo 2 has dog 0.5
  // and cat 0.8; photo 3 has cat 0.6 and 'a;b' 0.7; photo 4 has a thumbnail but no
  // annotation_relations row.
  void SetUp() override {
    // The base SetUp runs first, as the inserts below need its tables.
    SqlCompositionTest::SetUp();
    // The Color_descriptors blobs are the ones the feature check expects back as 1.0 for photo 1
    // and 2.0 for photo 2.
    exec(
        "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
        "(1, 'Tagger', 1, 0), (2, 'Other', 1, 0), (3, 'Seg', 1, 0);"
        "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES "
        "(1, 'file:///1', 101, 1), (2, 'file:///2', 102, 1), (3, 'file:///3', 103, 1), "
        "(4, 'file:///4', 104, 1);"
        "INSERT INTO thumbnails VALUES (1, x'01'), (2, x'02'), (3, x'03'), (4, x'04');"
        "INSERT INTO regions (id, region_number, region_data, region_type) VALUES "
        "(1, 0, 'whole', 1), (2, 0, 'face', 4);"
        "INSERT INTO annotations (id, annotation) VALUES (1, 'dog'), (2, 'cat'), (3, 'a;b');"
        "INSERT INTO annotation_relations VALUES (1, 1, 1, 1, 0.9), (1, 2, 1, 2, 0.95), "
        "(2, 1, 1, 1, 0.5), (2, 1, 2, 1, 0.8), (3, 1, 2, 1, 0.6), (3, 2, 3, 1, 0.7);"
        "CREATE TABLE Color_descriptors (image_id, region_id, feature_data);"
        "INSERT INTO Color_descriptors VALUES (1, 1, x'0000803F'), (2, 1, x'00000040');");
  }

  // Fixes count mode off and asks for neither thumbnails nor features, leaving term, quantity,
  // order, custom-id restriction and random pick to each case.
  GetFilteredImagesOperation search(Term term, unsigned quantity = 10, bool invert = false,
                                    std::deque<unsigned long long> ids = {}, bool random = false) {
    // Argument order as used here: term, count, quantity, random, invert, the
    // thumbnail-and-feature flag, descriptor name, custom ids.
    return GetFilteredImagesOperation(term, false, quantity, random, invert, false, "", ids);
  }

  // Renders each row as "customId:score", so a case's expectation is one short string per photo,
  // in result order.
  std::vector<std::string> found(GetFilteredImagesOperation const& operation) {
    auto const result = read<RetrievalResult>(operation);
    std::vector<std::string> out;
    for (auto const& row : result.elements()) {
      // Element 3 is the custom id and element 1 the score; generalText writes 1.3 as "1.3" and 1
      // as "1", as the expected strings show.
      out.push_back(std::to_string(std::get<3>(row)) + ":" +
                    independent::generalText(std::get<1>(row)));
    }
    return out;
  }
};

TEST_F(FilteredImageCompositionTest, TermsSelectScoreAndOrderPhotos) {
  struct Case {
    char const* what;
    GetFilteredImagesOperation operation;
    std::vector<std::string> expected;
  };
  // "and" adds its parts (photo 2: 0.5 + 0.8 = 1.3), "or" keeps the best (photo 2: 0.8), and a
  // negation alone scores 1. Photo 4 lacks dog yet never appears, so only tagged photos are
  // returned. In "and with a negation" the negated part adds nothing, so photo 3 keeps 0.6.
  // "ascending" sets invert, and quantity 0 returns no row.
  std::vector<Case> const cases = {
      {"simple, best confidence over regions and taggers",
       search(tag("dog")),
       {"101:0.95", "102:0.5"}},
      {"and sums", search(both(tag("dog"), tag("cat"))), {"102:1.3"}},
      {"or takes the best",
       search(either(tag("dog"), tag("cat"))),
       {"101:0.95", "102:0.8", "103:0.6"}},
      {"negation only scores 1", search(no(tag("dog"))), {"103:1"}},
      {"and with a negation", search(both(tag("cat"), no(tag("dog")))), {"103:0.6"}},
      {"negated conjunction",
       search(no(both(tag("dog"), tag("cat"))), 10, false, {101, 102}),
       {"101:1"}},
      {"text holding a semicolon", search(tag("a;b")), {"103:0.7"}},
      {"unknown text", search(tag("horse")), {}},
      {"ascending", search(tag("dog"), 10, true), {"102:0.5", "101:0.95"}},
      {"quantity", search(either(tag("dog"), tag("cat")), 2), {"101:0.95", "102:0.8"}},
      {"quantity 0", search(tag("dog"), 0), {}},
      {"custom ids", search(tag("cat"), 10, false, {101, 103}), {"103:0.6"}},
  };
  for (Case const& c : cases) EXPECT_EQ(found(c.operation), c.expected) << c.what;
}

// Each draw picks two of the three dog-or-cat photos at random; whichever two are picked, they
// must come back best first.
TEST_F(FilteredImageCompositionTest, RandomPickIsOrderedBySimilarity) {
  for (int draw = 0; draw < 5; ++draw) {
    auto const rows = found(search(either(tag("dog"), tag("cat")), 2, false, {}, true));
    ASSERT_EQ(rows.size(), 2u);
    // substr(4) drops the "10x:" prefix and leaves the score; comparing the texts works here
    // because all three scores are written as "0." followed by digits.
    EXPECT_GT(rows[0].substr(4), rows[1].substr(4));
  }
}

// In count mode quantity 1 does not cap the result: all three dog-or-cat photos are counted.
TEST_F(FilteredImageCompositionTest, CountThumbnailsAndFeatures) {
  auto const count = read<CountResult>(GetFilteredImagesOperation(
      either(tag("dog"), tag("cat")), true, 1, false, false, false, "", {}));
  EXPECT_EQ(count.count(), 3u);
  auto const result = read<RetrievalResult>(
      GetFilteredImagesOperation(tag("dog"), false, 10, false, false, true, "Color", {}));
  ASSERT_EQ(result.elements().size(), 2u);
  EXPECT_EQ(std::get<5>(result.elements()[0]).thumbnailData(), std::vector<unsigned char>{1});
  EXPECT_EQ(std::get<6>(result.elements()[0]), std::vector<float>{1.0F});
  EXPECT_EQ(std::get<6>(result.elements()[1]), std::vector<float>{2.0F});
}

// A keyword list of some 1000 names became a chain as deep as the list,
// which SQLite refused as an expression tree too deep; chains as long as the
// engine takes terms (1000 levels) are searched.
TEST_F(FilteredImageCompositionTest, ChainsOfAThousandKeywordsAreSearched) {
  // Builds a left-nested chain of length terms: first, then next(1) to next(length - 1), each
  // joined to the chain so far, so the tree is as deep as the list is long.
  auto const chain = [](Term first, int length, auto&& next, auto&& join) {
    Term term = std::move(first);
    for (int i = 1; i < length; ++i) term = join(term, next(i));
    return term;
  };
  auto const unknown = [](int i) { return tag("k" + std::to_string(i)); };
  auto const dog = [](int) { return tag("dog"); };
  auto const notUnknown = [&](int i) { return no(unknown(i)); };
  struct Case {
    char const* what;
    Term term;
    std::vector<std::string> expected;
  };
  // "all of one name" must score like a single dog, so repeating a name in an "and" does not add
  // its score again; the unknown names k1 onwards match no photo; "one name, none of many" joins
  // cat with 998 negated unknown names.
  std::vector<Case> const cases = {
      {"all of one name", chain(tag("dog"), 1000, dog, both), {"101:0.95", "102:0.5"}},
      {"any of many names", chain(tag("cat"), 1000, unknown, either), {"102:0.8", "103:0.6"}},
      {"one name, none of many",
       both(tag("cat"), chain(no(tag("k0")), 998, notUnknown, both)),
       {"102:0.8", "103:0.6"}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(found(search(c.term)), c.expected) << c.what;
    // Count mode with quantity 0 must agree with the row count, so both modes must handle the long
    // chains.
    EXPECT_EQ(
        read<CountResult>(GetFilteredImagesOperation(c.term, true, 0, false, false, false, "", {}))
            .count(),
        c.expected.size())
        << c.what;
  }
}

// A null term is refused both at the top and nested inside an "and"; a descriptor name holding a
// space is refused, as that name goes into the SQL as part of a table name.
TEST_F(FilteredImageCompositionTest, RefusesEmptyTermsAndBadNames) {
  expectInvalidArgument([&] { run(search(nullptr)); },
                        "QueryComposer buildTermString: Empty AnnotationTerm");
  expectInvalidArgument([&] { run(search(both(tag("dog"), nullptr))); },
                        "QueryComposer buildTermString: Empty AnnotationTerm");
  expectInvalidArgument(
      [&] {
        run(GetFilteredImagesOperation(tag("dog"), false, 1, false, false, false, "x y", {}));
      },
      "QueryComposer: name not allowed in SQL: x y");
}

}  // namespace
}  // namespace qor::tessiv::engine::database
