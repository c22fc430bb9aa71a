// Annotation reads run end to end on a database made by sqliteCreate: tag
// lists per photo and per custom id (texts holding ';' stay whole), tags with
// tagger and confidence grouped by photo region, known annotations and
// counts; long photo lists split at the placeholder limit.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsByCustomIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsImagesCount.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetKnownAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsByCustomIdsResult.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsResult.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsWithConfidencesResult.hpp"
#include "qor/tessiv/engine/database/results/KnownAnnotationsResult.hpp"
#include "qor/tessiv/engine/database/results/NamedCountResult.hpp"

namespace qor::tessiv::engine::database {
namespace {

using namespace operations;
using qor::tessiv::testing::expectInvalidArgument;
using Texts = std::vector<std::string>;

// A tag text holding ';', to show that lists no longer split it.
std::string const kRockRoll = "rock;roll";
// Holds a double quote, a backslash, a tab and a ';', the characters an encoded list must escape
// or keep.
std::string const kQuoted = "say \"hi\"\\\t;";

// Taken by value and returned sorted, so comparisons do not depend on the order the database
// returns.
Texts sorted(Texts texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Photo 1 (file:///a, custom id 101) has dog on regions 1 (two taggers) and
// 2, and rock;roll on region 1; photo 2 (file:///b, no custom id) rock;roll
// and a text with quotes, a backslash, a tab and ';'; photo 3 no tag.
class AnnotationReadCompositionTest : public qor::tessiv::testing::SqlCompositionTest {
 protected:
  void SetUp() override {
    SqlCompositionTest::SetUp();
    // SQL has no backslash escape, so the backslash is stored as written, and char(9) joins in the
    // tab.
    exec(
        "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
        "(1, 'Tagger', 1, 0), (2, 'Tagger', 2, 0), (3, 'Other', 1, 0);"
        "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES "
        "(1, 'file:///a', 101, 1), (2, 'file:///b', NULL, 1), (3, 'file:///c', 103, 1);"
        "INSERT INTO annotations (id, annotation) VALUES (1, 'dog'), (2, 'rock;roll'), "
        "(3, 'say \"hi\"\\' || char(9) || ';');"
        "INSERT INTO annotations_plugins_relations VALUES (1, 1), (2, 1), (1, 2), (1, 3), (3, 3);"
        "INSERT INTO annotation_relations VALUES (1, 1, 1, 1, 0.5), (1, 1, 1, 3, 0.75), "
        "(1, 1, 2, 1, 0.25), (1, 2, 1, 1, 0.875), (2, 1, 2, 3, 0.5), (2, 1, 3, 3, 0.125);");
    // Confirms that the insert stored exactly kQuoted, so later mismatches point at the read path.
    ASSERT_EQ(value("SELECT annotation FROM annotations WHERE id = 3"), kQuoted);
  }

  // (image, file URI, custom id, region): tag@confidence/tagger, ...
  static Texts describe(AnnotationsWithConfidencesResult const& result) {
    // Texts within one group are sorted so tagger order does not matter; the groups keep the
    // result's order.
    Texts out;
    for (auto const& [image, uri, customId, region, tags] : result.elements()) {
      Texts texts;
      for (TaggingResult const& tag : tags) {
        texts.push_back(tag.annotation + "@" + independent::generalText(tag.confidence) + "/" +
                        tag.tagger);
      }
      // A photo without a custom id prints 0 here, as photo 2 does below.
      std::string line = std::to_string(image) + " " + uri + " " + std::to_string(customId) + " " +
                         std::to_string(region) + ":";
      for (std::string const& text : sorted(texts)) line += " " + text;
      out.push_back(line);
    }
    return out;
  }
};

// Tag lists were joined with ';' and split again, so a tag holding ';' came
// back as two tags.
TEST_F(AnnotationReadCompositionTest, TagListsKeepTextsWhole) {
  auto const byImage = read<AnnotationsResult>(GetAnnotationsOperation({1, 2, 3}));
  ASSERT_EQ(byImage.elements().size(), 2u);
  std::vector<std::pair<unsigned long long, Texts>> lists;
  for (auto const& [image, region, texts] : byImage.elements()) {
    lists.emplace_back(image, sorted(texts));
  }
  std::sort(lists.begin(), lists.end());
  // Photo 3, with no tag, gives no element. Photo 1 lists dog twice next to rock;roll kept whole.
  EXPECT_EQ(lists[0], std::make_pair(1ULL, Texts{"dog", "dog", kRockRoll}));
  EXPECT_EQ(lists[1], std::make_pair(2ULL, sorted(Texts{kRockRoll, kQuoted})));
  // An empty photo list reads as no elements rather than failing.
  EXPECT_TRUE(read<AnnotationsResult>(GetAnnotationsOperation({})).elements().empty());

  // Photo 103 has no tags, so only 101 comes back; photo 2 has no custom id and cannot be asked
  // for this way.
  auto const byCustomId =
      read<AnnotationsByCustomIdsResult>(GetAnnotationsByCustomIdsOperation({101, 103}, {}));
  ASSERT_EQ(byCustomId.elements().size(), 1u);
  EXPECT_EQ(std::get<0>(byCustomId.elements()[0]), 101u);
  EXPECT_EQ(sorted(std::get<1>(byCustomId.elements()[0])), (Texts{"dog", kRockRoll}));
  // Restricting to the tagger named Other leaves photo 101 with its one dog from that plugin.
  auto const ofOther =
      read<AnnotationsByCustomIdsResult>(GetAnnotationsByCustomIdsOperation({101}, {"Other"}));
  ASSERT_EQ(ofOther.elements().size(), 1u);
  EXPECT_EQ(std::get<1>(ofOther.elements()[0]), Texts{"dog"});
}

TEST_F(AnnotationReadCompositionTest, ConfidencesGroupedByPhotoRegion) {
  Texts const all = {"1 file:///a 101 1: dog@0.5/Tagger dog@0.75/Other rock;roll@0.25/Tagger",
                     "1 file:///a 101 2: dog@0.875/Tagger",
                     "2 file:///b 0 1: rock;roll@0.5/Other " + kQuoted + "@0.125/Other"};
  EXPECT_EQ(describe(read<AnnotationsWithConfidencesResult>(
                GetAnnotationsWithConfidencesOperation(std::vector<unsigned long long>{1, 2}, {}))),
            all);
  // Photos named by custom id and by URI give the same groups as the same photos named by id.
  EXPECT_EQ(describe(read<AnnotationsWithConfidencesResult>(GetAnnotationsWithConfidencesOperation(
                std::vector<RegisteredImage>{RegisteredImage(101ULL), RegisteredImage("file:///b"),
                                             RegisteredImage(103ULL)},
                {}))),
            all);
  // A photo named by both is found by its custom id.
  EXPECT_EQ(describe(read<AnnotationsWithConfidencesResult>(GetAnnotationsWithConfidencesOperation(
                std::vector<RegisteredImage>{RegisteredImage("file:///b", 101ULL)}, {"Tagger"}))),
            (Texts{"1 file:///a 101 1: dog@0.5/Tagger rock;roll@0.25/Tagger",
                   "1 file:///a 101 2: dog@0.875/Tagger"}));
  // The tagger filter applies per tag, so the group keeps only the dog at 0.75.
  EXPECT_EQ(describe(read<AnnotationsWithConfidencesResult>(GetAnnotationsWithConfidencesOperation(
                std::vector<unsigned long long>{1}, {"Other"}))),
            Texts{"1 file:///a 101 1: dog@0.75/Other"});
  EXPECT_TRUE(read<AnnotationsWithConfidencesResult>(
                  GetAnnotationsWithConfidencesOperation(std::vector<unsigned long long>{}, {}))
                  .elements()
                  .empty());

  // A region list limits the groups to those regions of the photo named by URI.
  EXPECT_EQ(
      describe(read<AnnotationsWithConfidencesResult>(
          GetRegionAnnotationsWithConfidencesOperation(RegisteredImage("file:///a"), {2}, {}))),
      Texts{"1 file:///a 101 2: dog@0.875/Tagger"});
  EXPECT_EQ(
      describe(read<AnnotationsWithConfidencesResult>(
          GetRegionAnnotationsWithConfidencesOperation(ImageBase(101ULL), {1, 2}, {"Tagger"}))),
      (Texts{"1 file:///a 101 1: dog@0.5/Tagger rock;roll@0.25/Tagger",
             "1 file:///a 101 2: dog@0.875/Tagger"}));
  // An empty region list gives no groups.
  EXPECT_TRUE(read<AnnotationsWithConfidencesResult>(
                  GetRegionAnnotationsWithConfidencesOperation(ImageBase(101ULL), {}, {}))
                  .elements()
                  .empty());
}

TEST_F(AnnotationReadCompositionTest, LongPhotoListsAreSplitAtTheLimit) {
  // Starts with one photo by URI and one by custom id, then pads with URIs that match no photo.
  auto images = [](std::size_t count) {
    std::vector<RegisteredImage> list = {RegisteredImage("file:///b"), RegisteredImage(101ULL)};
    while (list.size() < count) list.emplace_back("file:///none" + std::to_string(list.size()));
    return list;
  };
  struct Boundary {
    std::size_t images;
    std::size_t statements;
    std::size_t largest;  // one photo of the first group goes by custom id
  };
  // Each case pairs a photo count with the number of statements composed and the largest parameter
  // list among them; 999 and 1000 sit on either side of a split.
  for (Boundary const& b :
       {Boundary{999, 1, 998}, Boundary{1000, 5, 998}, Boundary{2100, 6, 999}}) {
    std::size_t const count = b.images;
    auto const composed =
        compose(GetAnnotationsWithConfidencesOperation(images(count), {"Tagger", "Other"}));
    ASSERT_EQ(composed.queries.size(), b.statements) << count;
    std::size_t most = 0;
    // The second element of each composed query is its bound parameters, so most is the largest
    // parameter count of any one statement.
    for (auto const& query : composed.queries) most = std::max(most, std::get<1>(query).size());
    EXPECT_EQ(most, b.largest) << count;
    auto const result = read<AnnotationsWithConfidencesResult>(
        GetAnnotationsWithConfidencesOperation(images(count), {}));
    // However the list is split, the three region groups of photos 1 and 2 come back once each,
    // and the padding URIs add nothing.
    EXPECT_EQ(result.elements().size(), 3u) << count;
  }
}

TEST_F(AnnotationReadCompositionTest, KnownAnnotationsAndCounts) {
  auto known = [&](GetKnownAnnotationsOperation const& operation) {
    Texts out;
    auto const result = read<KnownAnnotationsResult>(operation);
    for (auto const& [annotation, plugin, count] : result.elements()) {
      out.push_back(annotation + "/" + plugin + "/" + std::to_string(count));
    }
    return sorted(out);
  };
  // Known annotations of the tagger named Tagger with counts: dog twice with 1, rock;roll with 2.
  EXPECT_EQ(known(GetKnownAnnotationsOperation("Tagger", true)),
            (Texts{"dog/Tagger/1", "dog/Tagger/1", "rock;roll/Tagger/2"}));
  // An empty plugin name with the flag false lists each tag of every plugin, and every count reads
  // as 4294967295, the largest 32-bit value.
  EXPECT_EQ(known(GetKnownAnnotationsOperation("", false)),
            sorted(Texts{"dog/Tagger/4294967295", "dog/Tagger/4294967295", "dog/Other/4294967295",
                         "rock;roll/Tagger/4294967295", kQuoted + "/Other/4294967295"}));
  Texts counts;
  auto const named = read<NamedCountResult>(GetAnnotationsImagesCount());
  for (auto const& [annotation, count] : named.elements()) {
    counts.push_back(annotation + "=" + std::to_string(count));
  }
  // Counts photos per annotation: dog has several relations but only photo 1, and rock;roll is on
  // photos 1 and 2.
  EXPECT_EQ(sorted(counts), sorted(Texts{"dog=1", "rock;roll=2", kQuoted + "=1"}));
}

TEST_F(AnnotationReadCompositionTest, RefusesBadTaggerNames) {
  // A name carrying quotes and parentheses; each operation that takes tagger names must refuse it
  // with this message before any SQL runs.
  std::string const bad = "Tagger') OR ('1'='1";
  std::string const text = "QueryComposer: name not allowed in SQL: " + bad;
  expectInvalidArgument([&] { run(GetKnownAnnotationsOperation(bad, true)); }, text);
  expectInvalidArgument([&] { run(GetAnnotationsByCustomIdsOperation({101}, {bad})); }, text);
  expectInvalidArgument(
      [&] {
        run(GetAnnotationsWithConfidencesOperation(std::vector<unsigned long long>{1}, {bad}));
      },
      text);
  expectInvalidArgument(
      [&] { run(GetRegionAnnotationsWithConfidencesOperation(ImageBase(101ULL), {1}, {bad})); },
      text);
}

// A tag list that is not a JSON array of texts (such as the former
// ';'-joined form) is refused rather than guessed at.
TEST(AnnotationListParsingTest, ListThatIsNotAJsonArrayFailsTheResult) {
  sqlite::QueryResultParser parser;
  for (std::string const cell : {"sky;tree", "[\"sky\"", "[\"a\\q\"]", "[\"\\udc00\"]"}) {
    sqlite::RawQueryResult raw;
    raw.columnNames = {"image_id", "region_id", "annotations"};
    raw.columnCount = 3;
    raw.rowCount = 1;
    raw.cells = {"1", "2", cell};
    AnnotationsResult result;
    // The parser both throws and leaves the result with status false, so a caller that catches
    // still sees the failure.
    EXPECT_THROW(parser.dispatch(result, raw), std::invalid_argument) << cell;
    EXPECT_FALSE(result.status()) << cell;
  }
}

}  // namespace
}  // namespace qor::tessiv::engine::database
