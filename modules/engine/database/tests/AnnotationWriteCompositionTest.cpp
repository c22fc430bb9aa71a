// Annotation writes run through the real transaction against a new database:
// each changes exactly the rows it should.

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/tessiv/engine/database/operations/AddAnnotationOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddOrUpdateAnnotationRelationOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddOrUpdateImageAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveAnnotationOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveAnnotationRelationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RenameAnnotationOperation.hpp"
#include "qor/tessiv/engine/database/results/IdsResult.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine;
using namespace engine::database::operations;

// Three photos (1: custom id 7; 2 and 3: file URI only) sharing the
// whole-image region 1 of segmenter 'Whole'; taggers 'Tagger' and 'Other'
// and the user's pseudo tagger 'Custom'.
class AnnotationWriteCompositionTest : public SqlCompositionTest {
 protected:
  // Ids are fixed on purpose: the tests expect plugin 3 ('Custom') in attachment rows and image
  // ids 1 to 3 in relation rows. Each photo is tied to segmenter 1 and to region 1, which is the
  // region that the operations below name.
  void SetUp() override {
    SqlCompositionTest::SetUp();
    db().exec(
        "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
        "(1, 'Whole', 1, 0), (2, 'Tagger', 2, 0), (3, 'Custom', 1, 0), (4, 'Other', 1, 0);"
        "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES "
        "(1, 'file:///a.jpg', 7, 1), (2, 'file:///b.jpg', NULL, 1), (3, 'file:///c.jpg', NULL, 1);"
        "INSERT INTO images_plugins_relations (image_id, plugin_id) VALUES (1, 1), (2, 1), (3, 1);"
        "INSERT INTO regions (id, region_number, region_data, region_type) VALUES "
        "(1, 0, 'whole', 1);"
        "INSERT INTO region_relations (image_id, region_id, plugin_id) VALUES "
        "(1, 1, 1), (2, 1, 1), (3, 1, 1);");
  }

  // image|annotation|plugin|confidence of every tag relation, sorted.
  Rows relations() {
    // ORDER BY 1 sorts by the joined text, so the row order is fixed for comparisons. A confidence
    // shows as SQLite prints the stored number, for example 0.75 or 1.0.
    return db().rows(
        "SELECT image_id || '|' || annotation || '|' || plugin_name || '|' || confidence FROM "
        "annotation_relations JOIN annotations ON annotations.id = annotation_id JOIN plugins ON "
        "plugins.id = plugin_id ORDER BY 1");
  }

  void tag(RegisteredImage const& image, std::string const& annotation, float confidence,
           std::string const& tagger = "Tagger") {
    // The major version must match the plugins rows of SetUp ('Tagger' 2.0, the others 1.0), or
    // the operation names a plug-in version that has no row.
    PluginVersion const plugin{tagger, {tagger == "Tagger" ? 2 : 1, 0}};
    // Adding an existing annotation yields no second row (see the next test), so tag() may repeat
    // an annotation or a photo.
    write(AddAnnotationOperation(annotation, plugin));
    // This tags region 1 as the tagger's own result, with the last flag false, unlike the user's
    // write further below.
    write(AddOrUpdateAnnotationRelationOperation(image, annotation, plugin, 1, confidence, false));
  }
};

// Two adds of one text and plug-in give one annotation row, one plug-in link and the same single
// id both times.
TEST_F(AnnotationWriteCompositionTest, AddAnnotationOnceAndReturnItsId) {
  auto const first = read<IdsResult>(AddAnnotationOperation("it's a dog", {"Tagger", {2, 0}}));
  auto const second = read<IdsResult>(AddAnnotationOperation("it's a dog", {"Tagger", {2, 0}}));
  ASSERT_EQ(first.elements().size(), 1u);
  EXPECT_EQ(first.elements(), second.elements());
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM annotations"), "1");
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM annotations_plugins_relations"), "1");
  // The quote in the plug-in name is refused while composing, so no statement ever reaches the
  // database.
  expectInvalidArgument(
      [&] {
        compose(AddAnnotationOperation("x", {"Tag'ger", {1, 0}}));
      },
      "QueryComposer: name not allowed in SQL: Tag'ger");
}

TEST_F(AnnotationWriteCompositionTest, RelationsByTaggerAndByUser) {
  // Custom id 7 finds photo 1 and the URI finds photo 2. Tagging photo 1 again below updates its
  // row from 0.5 to 0.75 rather than adding a second one.
  tag(RegisteredImage(7ULL), "dog", 0.5f);
  tag(RegisteredImage(std::string("file:///b.jpg")), "dog", 0.25f);
  tag(RegisteredImage(7ULL), "dog", 0.75f);  // replaces the tagger's confidence
  EXPECT_EQ(relations(), (Rows{"1|dog|Tagger|0.75", "2|dog|Tagger|0.25"}));

  // The user's own annotation replaces every plug-in's relation on that
  // region and is recorded as an attachment.
  write(AddOrUpdateAnnotationRelationOperation(RegisteredImage(std::string("file:///a.jpg")), "dog",
                                               1, 1.0f, {"Custom", {1, 0}}, true));
  // Only photo 1's 'Tagger' row gave way to 'Custom'; photo 2 shares region 1 but keeps its tagger
  // row. The attachment 1|1|3 is photo 1, region 1, plug-in 3 ('Custom').
  EXPECT_EQ(relations(), (Rows{"1|dog|Custom|1.0", "2|dog|Tagger|0.25"}));
  EXPECT_EQ(db().rows("SELECT image_id, region_id, plugin_id FROM images_annotations_attachments"),
            Rows{"1|1|3"});
}

// A tag's confidence was written into the statement as text, where a NaN
// read as a column name; it is bound as a number and must be finite.
TEST_F(AnnotationWriteCompositionTest, ConfidencesAreBoundAndMustBeFinite) {
  PluginVersion const plugin{"Tagger", {2, 0}};
  write(AddAnnotationOperation("dog", plugin));
  auto const relation = [&](float confidence) {
    return AddOrUpdateAnnotationRelationOperation(RegisteredImage(std::string("file:///b.jpg")),
                                                  "dog", plugin, 1, confidence, false);
  };
  // No composed statement text may hold the confidence's digits, so the value has to travel as a
  // bound parameter.
  for (auto const& query : compose(relation(0.123456789f)).queries) {
    EXPECT_EQ(std::get<0>(query).find("0.123"), std::string::npos) << std::get<0>(query);
  }
  // A NaN is refused before anything is written, as the empty relation list right after shows.
  expectInvalidArgument([&] { run(relation(std::numeric_limits<float>::quiet_NaN())); },
                        "QueryComposer: confidence is not a finite number: nan");
  EXPECT_EQ(relations(), Rows{});
  write(relation(0.123456789f));
  // The stored confidence reads back as 0.123457, six significant digits, not the full
  // 0.123456789.
  EXPECT_EQ(relations(), Rows{"2|dog|Tagger|0.123457"});
}

// Renaming a custom annotation replaced every occurrence of the old text in
// its children, so "a|cat" became "x|cxt".
TEST_F(AnnotationWriteCompositionTest, RenameRewritesOnlyTheLeadingPart) {
  db().exec(
      "INSERT INTO annotations (annotation) VALUES ('a'), ('a|cat'), ('a|b|a'), ('ab|c'), "
      "('xa|a'), ('A|c'), ('a%|c');");
  // Only 'a' itself and texts starting with 'a|' change, and only their first part: 'a|b|a'
  // becomes 'x|b|a'. 'ab|c' and 'xa|a' do not start with 'a|', 'A|c' differs in case, and 'a%|c'
  // shows that '%' is no wildcard here.
  write(RenameAnnotationOperation("a", "x", true));
  EXPECT_EQ(db().rows("SELECT annotation FROM annotations ORDER BY id"),
            (Rows{"x", "x|cat", "x|b|a", "ab|c", "xa|a", "A|c", "a%|c"}));
  // '%' is taken literally: renaming 'a%' moves 'a%|c' (id 7) to 'p|c'.
  write(RenameAnnotationOperation("a%", "p", true));
  EXPECT_EQ(db().value("SELECT annotation FROM annotations WHERE id = 7"), "p|c");
  // With the flag false, children beginning with 'x|' keep their text.
  write(RenameAnnotationOperation("x", "y", false));
  EXPECT_EQ(db().rows("SELECT annotation FROM annotations WHERE annotation LIKE '_|%' ORDER BY id"),
            (Rows{"x|cat", "x|b|a", "A|c", "p|c"}))
      << "a tagger annotation's rename leaves texts that merely begin with it";
}

// Moving a custom annotation below a new child of itself ("a" to "a|b") renamed
// the annotation first and then took it for one of its own children, storing
// "a|b|b".
TEST_F(AnnotationWriteCompositionTest, RenameIntoAChildOfItselfMovesEachAnnotationOnce) {
  db().exec("INSERT INTO annotations (annotation) VALUES ('a'), ('a|c'), ('a|b');");
  // Each row moves once: 'a' becomes 'a|n' and 'a|c' becomes 'a|n|c'. If the renamed 'a|n' were
  // then taken as a child of 'a', it would become 'a|n|n'.
  write(RenameAnnotationOperation("a", "a|n", true));
  EXPECT_EQ(db().rows("SELECT annotation FROM annotations ORDER BY id"),
            (Rows{"a|n", "a|n|c", "a|n|b"}));
  // The reverse move restores all three texts, so a rename up to a parent works as well.
  write(RenameAnnotationOperation("a|n", "a", true));
  EXPECT_EQ(db().rows("SELECT annotation FROM annotations ORDER BY id"), (Rows{"a", "a|c", "a|b"}));
}

TEST_F(AnnotationWriteCompositionTest, ReplacingAPhotosTagsKeepsTheUsersAttachments) {
  tag(RegisteredImage(std::string("file:///b.jpg")), "old", 0.5f);
  tag(RegisteredImage(std::string("file:///b.jpg")), "kept", 0.5f);
  tag(RegisteredImage(std::string("file:///c.jpg")), "old", 0.5f);
  // The attachment marks 'kept' on photo 2, region 1, plug-in 2 ('Tagger') as something the user
  // chose.
  db().exec(
      "INSERT INTO images_annotations_attachments (image_id, region_id, annotation_id, plugin_id) "
      "SELECT 2, 1, id, 2 FROM annotations WHERE annotation = 'kept';");
  // The tagging results and the region map share key 0, and the pair {0, 1} ties that key to
  // region 1 of the fixture.
  TaggingResultMap tags{{0, {TaggingResult("new", 0.9f, "Tagger")}}};
  write(AddOrUpdateImageAnnotationsOperation(
      RegisteredImage(std::string("file:///b.jpg")), {{"Whole", {1, 0}}, {"Tagger", {2, 0}}},
      {{0, RegionInfo("Whole", 0, 1, "whole")}}, {{0, 1}}, tags, true));
  // Photo 2 lost 'old' and gained 'new', yet kept the attached 'kept'. Photo 3's 'old' is
  // untouched.
  EXPECT_EQ(relations(), (Rows{"2|kept|Tagger|0.5", "2|new|Tagger|0.9", "3|old|Tagger|0.5"}));
  // A photo named by custom id only is found as well.
  write(AddOrUpdateImageAnnotationsOperation(RegisteredImage(7ULL), {{"Tagger", {2, 0}}},
                                             {{0, RegionInfo("Whole", 0, 1, "whole")}}, {{0, 1}},
                                             tags, true));
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM annotation_relations WHERE image_id = 1"), "1");
}

TEST_F(AnnotationWriteCompositionTest, RemoveAnnotationOfOneTaggerOrKeepingDetachments) {
  tag(RegisteredImage(7ULL), "dog", 0.5f);
  tag(RegisteredImage(7ULL), "cat", 0.5f, "Other");
  db().exec(
      "INSERT INTO images_annotations_detachments (image_id, annotation_id) "
      "SELECT 2, id FROM annotations WHERE annotation = 'cat';");
  // 'dog' came only from 'Tagger', so a removal limited to 'Other' leaves its annotation row.
  write(RemoveAnnotationOperation("dog", "Other", false));
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM annotations WHERE annotation = 'dog'"), "1");
  // With the flag true the 'cat' row survives; a detachment on photo 2 still refers to it.
  write(RemoveAnnotationOperation("cat", true));
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM annotations WHERE annotation = 'cat'"), "1");
  write(RemoveAnnotationOperation("dog", false));
  // Only 'dog' went; 'cat' from 'Other' on photo 1 is still related.
  EXPECT_EQ(relations(), Rows{"1|cat|Other|0.5"});
  expectInvalidArgument([&] { compose(RemoveAnnotationOperation("dog", "x'y", false)); },
                        "QueryComposer: name not allowed in SQL: x'y");
}

TEST_F(AnnotationWriteCompositionTest, RemoveRelationsFromPhotosAndRegions) {
  for (std::string const uri : {"file:///a.jpg", "file:///b.jpg", "file:///c.jpg"}) {
    tag(RegisteredImage(uri), "dog", 0.5f);
    tag(RegisteredImage(uri), "cat", 0.5f);
  }
  // This removes 'dog' from photos 1 and 2, and the pair for photo 2 also records a detachment
  // there, but none for photo 1.
  write(RemoveAnnotationRelationsOperation(
      {RegisteredImage(7ULL), RegisteredImage(std::string("file:///b.jpg"))}, {"dog"},
      {{RegisteredImage(std::string("file:///b.jpg")), "dog"}}));
  EXPECT_EQ(relations(),
            (Rows{"1|cat|Tagger|0.5", "2|cat|Tagger|0.5", "3|cat|Tagger|0.5", "3|dog|Tagger|0.5"}));
  EXPECT_EQ(db().rows("SELECT image_id FROM images_annotations_detachments"), Rows{"2"});

  // This clears both annotations from region 1 of photo 3, limited to 'Tagger'.
  write(RemoveAnnotationRelationsOperation(
      ImageRegionList{{RegisteredImage(std::string("file:///c.jpg")), 1}}, {"cat", "dog"},
      {"Tagger"}, {}));
  EXPECT_EQ(relations(), (Rows{"1|cat|Tagger|0.5", "2|cat|Tagger|0.5"}));
  // Limited to 'Other', the removal finds no 'cat' relation of its own, so 'Tagger's two stay.
  write(RemoveAnnotationRelationsOperation(std::vector<std::string>{"cat"}, {"Other"}));
  EXPECT_EQ(relations().size(), 2u) << "another tagger's removal leaves them";
}

// Long lists are removed in units; the photos and annotations outside the
// lists keep their relations.
TEST_F(AnnotationWriteCompositionTest, LongRemovalsWorkInUnits) {
  std::string sql = "INSERT INTO images (id, file_uri, analysis_status) VALUES ";
  for (int i = 0; i < 600; ++i) {
    sql += std::string(i ? "," : "") + "(" + std::to_string(100 + i) + ", 'file:///m/" +
           std::to_string(i) + "', 1)";
  }
  db().exec(sql + ";");
  // The extra photos are linked to segmenter 1 and region 1 just like the fixture's photos, so
  // tag() works on them.
  db().exec(
      "INSERT INTO images_plugins_relations SELECT id, 1 FROM images WHERE id >= 100;"
      "INSERT INTO region_relations SELECT id, 1, 1 FROM images WHERE id >= 100;");
  std::vector<RegisteredImage> photos;
  for (int i = 0; i < 600; ++i) photos.emplace_back("file:///m/" + std::to_string(i));
  std::vector<std::string> annotations;
  for (int i = 0; i < 400; ++i) annotations.push_back("t" + std::to_string(i));
  // The tags sit at both ends of both lists: photo 100 with t0 and photo 699 with t399, so the
  // first and last units are both checked. 'kept' lies outside the annotation list, and photo 1
  // outside the photo list.
  tag(photos[0], "t0", 0.5f);
  tag(photos[599], "t399", 0.5f);
  tag(photos[599], "kept", 0.5f);
  tag(RegisteredImage(7ULL), "t1", 0.5f);

  RemoveAnnotationRelationsOperation const removal(photos, annotations, {});
  // For 600 photos and 400 annotations, the message counts two photo units of one annotation unit.
  EXPECT_EQ(compose(removal).queries.size(), 4u) << "two photo units of one annotation unit";
  write(removal);
  EXPECT_EQ(relations(), (Rows{"1|t1|Tagger|0.5", "699|kept|Tagger|0.5"}));

  // The list grows to 1000: t0 to t399, then u400 to u998, and t1 at index 999. Photo 1's t1 then
  // falls in the last unit, so its removal shows that the last unit runs.
  annotations.resize(1000, "unused");
  for (int i = 400; i < 1000; ++i) annotations[i] = "u" + std::to_string(i);
  annotations[999] = "t1";
  // With no photo list, the removal applies to every photo. Only 'kept', which is outside the
  // list, remains.
  RemoveAnnotationRelationsOperation const everywhere(annotations, {});
  EXPECT_EQ(compose(everywhere).queries.size(), 6u) << "three annotation units";
  write(everywhere);
  EXPECT_EQ(relations(), (Rows{"699|kept|Tagger|0.5"}));
}

}  // namespace
}  // namespace qor::tessiv::testing
