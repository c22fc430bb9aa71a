// Plug-in bookkeeping run end to end on a database made by sqliteCreate:
// plug-in versions, descriptor and code tables and rows, code repair, the
// move of a tagger's rows to its current version, plug-in removal, and the
// refusal of names that may not be written into SQL.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/tessiv/engine/database/operations/AddBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddBitcodeTableOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddDescriptorTableOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddPluginOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckTableExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemovePluginsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RepairBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateTaggerOperation.hpp"
#include "qor/tessiv/engine/database/results/ExistenceResult.hpp"
#include "qor/tessiv/engine/database/utility/PluginTables.hpp"

namespace qor::tessiv::engine::database {
namespace {

using namespace operations;
using qor::tessiv::testing::expectInvalidArgument;

// Every test starts from the schema the fixture builds and drives operations through the fixture's
// write, run, compose, read, exec, rows and value helpers; rows joins the columns of each result
// row with '|', as the expected texts show.
class PluginTableCompositionTest : public qor::tessiv::testing::SqlCompositionTest {
 protected:
  // Photo 7 with region 3 of the segmenter (plug-in 1).
  void addPhotoRegion() {
    // The inserts below hang photo 7 and region 3 on plug-in id 1, so this must be the first
    // plug-in a test adds; later plug-ins then take ids 2, 3 and so on, as the repair and removal
    // tests assume.
    write(AddPluginOperation("Segmenter", 1, 0));
    // The photo gets analysis status 1 and is linked to the segmenter both as an analysing plug-in
    // and as the source of region 3; the removal tests read that status back when it changes to 2.
    exec(
        "INSERT INTO images (id, file_uri, analysis_status) VALUES (7, 'file:///a.jpg', 1);"
        "INSERT INTO images_plugins_relations VALUES (7, 1);"
        "INSERT INTO regions (id, region_number, region_data, region_type) VALUES (3, 0, 'r', 1);"
        "INSERT INTO region_relations (image_id, region_id, plugin_id) VALUES (7, 3, 1);");
  }
};

// Adding an existing name with the same major and minor version leaves one row; a different minor
// version counts as a new version, so two rows remain in the order added.
TEST_F(PluginTableCompositionTest, PluginVersionIsAddedOnce) {
  write(AddPluginOperation("WholeImageSegmenter", 1, 0));
  write(AddPluginOperation("WholeImageSegmenter", 1, 0));
  write(AddPluginOperation("WholeImageSegmenter", 1, 1));
  EXPECT_EQ(rows("SELECT plugin_name, major_version, minor_version FROM plugins ORDER BY id"),
            (std::vector<std::string>{"WholeImageSegmenter|1|0", "WholeImageSegmenter|1|1"}));
}

TEST_F(PluginTableCompositionTest, DescriptorAndCodeRowsGoToTheirTables) {
  addPhotoRegion();
  write(AddDescriptorTableOperation("Color"));
  // The second request for an existing table is expected to go through as well.
  write(AddDescriptorTableOperation("Color"));
  // The table created is this name with _bitcodes appended, as descriptor tables get _descriptors,
  // which the queries below read.
  write(AddBitcodeTableOperation("ColorHash_ColorExtractor_C8Q2"));
  // 512 floats stored as 4-byte values give a blob of 512 × 4 = 2048 bytes; typeof shows the photo
  // id went in as an integer, not as text.
  write(AddDescriptorOperation("Color", 3, std::vector<float>(512, 0.5F), 7));
  // The zero byte in the middle must survive: hex gives back all three bytes, 0F0080.
  write(AddBitcodeOperation("ColorHash_ColorExtractor_C8Q2", 3, {'\x0f', '\x00', '\x80'}, 7));
  EXPECT_EQ(rows("SELECT image_id, region_id, length(feature_data), typeof(image_id) FROM "
                 "Color_descriptors"),
            std::vector<std::string>{"7|3|2048|integer"});
  EXPECT_EQ(rows("SELECT image_id, region_id, hex(bitcode_data) FROM "
                 "ColorHash_ColorExtractor_C8Q2_bitcodes"),
            std::vector<std::string>{"7|3|0F0080"});
  // A second descriptor for the same photo and region fails, and the stored 2048-byte blob is not
  // replaced by the 4-byte one.
  auto const again = run(AddDescriptorOperation("Color", 3, {1.0F}, 7));
  EXPECT_FALSE(again.status());
  EXPECT_EQ(value("SELECT length(feature_data) FROM Color_descriptors"), "2048");
}

// The engine asks for a plug-in's table by plug-in and kind: the name it is
// given must be the table the composer created, and only that kind's.
TEST_F(PluginTableCompositionTest, TableNamedByPluginAndKindIsTheOneCreated) {
  using utility::PluginTableKind;
  write(AddDescriptorTableOperation("Color"));
  write(AddBitcodeTableOperation("ColorHash_ColorExtractor_C8Q2"));
  struct Case {
    std::string plugin;
    PluginTableKind kind;
    bool exists;
  };
  for (Case const& c : std::vector<Case>{
           {"Color", PluginTableKind::descriptors, true},
           {"Color", PluginTableKind::bitcodes, false},
           {"ColorHash_ColorExtractor_C8Q2", PluginTableKind::bitcodes, true},
           {"ColorHash_ColorExtractor_C8Q2", PluginTableKind::descriptors, false},
       }) {
    // The name comes from the plug-in name and kind alone; each table exists only under the kind
    // it was created with, so a descriptor name never finds the code table of the same plug-in, or
    // the reverse.
    std::string const table = utility::pluginTableName(c.plugin, c.kind);
    EXPECT_EQ(read<ExistenceResult>(CheckTableExistenceOperation(table)).exists(), c.exists)
        << table;
  }
}

TEST_F(PluginTableCompositionTest, RepairReplacesTheCodeAndLeavesTheWorkList) {
  addPhotoRegion();
  // ColorExtractor gets plug-in id 2, which the work-list rows below name.
  write(AddPluginOperation("ColorExtractor", 1, 0));
  write(AddBitcodeTableOperation("ColorHash_ColorExtractor_C8Q2"));
  write(AddBitcodeOperation("ColorHash_ColorExtractor_C8Q2", 3, {'\x01'}, 7));
  // Three pending entries: two share the photo, two share the plug-in, and only (7, 2) matches
  // both the photo and the plug-in being repaired.
  exec("INSERT INTO database_update_bitcodes (image_id, plugin_id) VALUES (7, 2), (8, 2), (7, 1);");
  // Photo 7, region 3: the stored byte 01 is replaced by 02 03, and of the work list only the
  // entry of this photo and this plug-in goes, leaving (8, 2) and (7, 1) in order.
  write(RepairBitcodeOperation(7, 3, "ColorExtractor", "ColorHash_ColorExtractor_C8Q2",
                               {'\x02', '\x03'}));
  EXPECT_EQ(value("SELECT hex(bitcode_data) FROM ColorHash_ColorExtractor_C8Q2_bitcodes"), "0203");
  EXPECT_EQ(rows("SELECT image_id, plugin_id FROM database_update_bitcodes ORDER BY id"),
            (std::vector<std::string>{"8|2", "7|1"}));
  // With no table name and no bytes the operation composes a single statement; running it removes
  // the work-list entry of photo 8, leaving only (7, 1).
  RepairBitcodeOperation const listOnly(8, 3, "ColorExtractor", "", {});
  EXPECT_EQ(compose(listOnly).queries.size(), 1u);
  write(listOnly);
  EXPECT_EQ(rows("SELECT image_id FROM database_update_bitcodes"), std::vector<std::string>{"7"});
}

// A tagger whose relations hang on versions 1.0 and 1.5, three photos tagged.
class TaggerUpdateTest : public PluginTableCompositionTest {
 protected:
  void SetUp() override {
    // The base SetUp must run first so the schema exists before the photo and region are added.
    PluginTableCompositionTest::SetUp();
    addPhotoRegion();
    // OldTagger gets two versions, 10 (1.0) and 11 (1.5), beside a second tagger 12; photo 7 holds
    // dog by 1.0, photo 8 holds cat and gone by 1.5 and dog by Other, and one attachment of photo
    // 7 points at version 1.0.
    exec(
        "INSERT INTO images (id, file_uri, analysis_status) VALUES (8, 'file:///b.jpg', 1);"
        "INSERT INTO images_plugins_relations VALUES (8, 1);"
        "INSERT INTO region_relations (image_id, region_id, plugin_id) VALUES (8, 3, 1);"
        "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
        "(10, 'OldTagger', 1, 0), (11, 'OldTagger', 1, 5), (12, 'Other', 1, 0);"
        "INSERT INTO annotations (id, annotation) VALUES (1, 'dog'), (2, 'cat'), (3, 'gone');"
        "INSERT INTO annotations_plugins_relations VALUES (1, 10), (2, 11), (3, 11), (1, 12);"
        "INSERT INTO images_plugins_relations VALUES (7, 10), (8, 11), (8, 12);"
        "INSERT INTO annotation_relations VALUES (7, 3, 1, 10, 0.5), (8, 3, 2, 11, 0.25), "
        "(8, 3, 3, 11, 0.75), (8, 3, 1, 12, 0.5);"
        "INSERT INTO images_annotations_attachments (image_id, region_id, annotation_id, "
        "plugin_id) VALUES (7, 3, 1, 10);");
  }
  // One text per relation, image|annotation|plug-in and version|confidence, ordered by image, tag
  // and plug-in so the expected lists do not depend on row ids.
  std::vector<std::string> relations() {
    return rows(
        "SELECT image_id, annotation, plugin_name || ' ' || major_version || '.' || "
        "minor_version, confidence FROM annotation_relations JOIN annotations ON "
        "annotations.id = annotation_id JOIN plugins ON plugins.id = plugin_id ORDER BY "
        "image_id, annotation, plugin_name");
  }
};

// The tagger's current row was once selected by name alone, which found an
// old version: an upgrade then broke on the primary key or moved the tags
// onto the old row and deleted them with it; and only one old row was moved.
TEST_F(TaggerUpdateTest, VersionUpgradeMovesEveryOldVersionOntoTheCurrentRow) {
  // Version 2.0 is added as a fresh row; the update then moves the relations of both older rows
  // onto it.
  write(AddPluginOperation("OldTagger", 2, 0));
  // Only cat and dog are known to the new version, so photo 8's gone relation is dropped, while
  // the relation of Other stays on its own version 1.0.
  write(UpdateTaggerOperation("OldTagger", 2, 0, {"cat", "dog"}, "OldTagger"));
  EXPECT_EQ(rows("SELECT plugin_name, major_version, minor_version FROM plugins WHERE "
                 "plugin_name = 'OldTagger'"),
            std::vector<std::string>{"OldTagger|2|0"});
  EXPECT_EQ(relations(),
            (std::vector<std::string>{"7|dog|OldTagger 2.0|0.5", "8|cat|OldTagger 2.0|0.25",
                                      "8|dog|Other 1.0|0.5"}));
  // The attachment that pointed at version 1.0 now points at the 2.0 row.
  EXPECT_EQ(value("SELECT plugin_name || major_version FROM images_annotations_attachments JOIN "
                  "plugins ON plugins.id = plugin_id"),
            "OldTagger2");
  // images_count is recounted from the relations left: dog is on photos 7 and 8 (one by OldTagger,
  // one by Other), cat on photo 8 only, and gone keeps its annotation row with 0.
  EXPECT_EQ(rows("SELECT annotation, images_count FROM annotations ORDER BY id"),
            (std::vector<std::string>{"dog|2", "cat|1", "gone|0"}));
}

TEST_F(TaggerUpdateTest, RelationTheCurrentRowHoldsAlreadyStaysSingle) {
  // Version 2.0 already exists here and already relates photo 7 to dog with confidence 0.625, the
  // same photo and tag the 1.0 row holds at 0.5.
  exec(
      "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
      "(13, 'OldTagger', 2, 0);"
      "INSERT INTO annotations_plugins_relations VALUES (1, 13);"
      "INSERT INTO images_plugins_relations VALUES (7, 13);"
      "INSERT INTO annotation_relations VALUES (7, 3, 1, 13, 0.625);");
  write(UpdateTaggerOperation("OldTagger", 2, 0, {"cat", "dog", "gone"}, "OldTagger"));
  // Photo 7 keeps a single dog relation with the current row's 0.625; gone is known this time, so
  // photo 8's gone relation moves instead of being dropped, and dog still counts 2 photos.
  EXPECT_EQ(relations(),
            (std::vector<std::string>{"7|dog|OldTagger 2.0|0.625", "8|cat|OldTagger 2.0|0.25",
                                      "8|dog|Other 1.0|0.5", "8|gone|OldTagger 2.0|0.75"}));
  EXPECT_EQ(value("SELECT images_count FROM annotations WHERE annotation = 'dog'"), "2");
}

TEST_F(TaggerUpdateTest, EmptyOldNameStandsForTheTaggersOwnName) {
  // With the old name empty the tagger's own name is searched: version 1.5 already exists and
  // becomes the current row, the 1.0 row is merged into it and deleted, leaving one OldTagger row.
  write(UpdateTaggerOperation("OldTagger", 1, 5, {"cat", "dog", "gone"}, ""));
  EXPECT_EQ(relations(),
            (std::vector<std::string>{"7|dog|OldTagger 1.5|0.5", "8|cat|OldTagger 1.5|0.25",
                                      "8|dog|Other 1.0|0.5", "8|gone|OldTagger 1.5|0.75"}));
  EXPECT_EQ(value("SELECT count(*) FROM plugins WHERE plugin_name = 'OldTagger'"), "1");
}

TEST_F(TaggerUpdateTest, RenameMovesEveryRowOfTheOldName) {
  // No NewTagger row is added beforehand; after the update no OldTagger row is left, all its
  // relations sit on NewTagger 1.0, and Other is untouched.
  write(UpdateTaggerOperation("NewTagger", 1, 0, {"cat", "dog", "gone"}, "OldTagger"));
  EXPECT_EQ(value("SELECT count(*) FROM plugins WHERE plugin_name = 'OldTagger'"), "0");
  EXPECT_EQ(relations(),
            (std::vector<std::string>{"7|dog|NewTagger 1.0|0.5", "8|cat|NewTagger 1.0|0.25",
                                      "8|dog|Other 1.0|0.5", "8|gone|NewTagger 1.0|0.75"}));
}

// A tagger may know more labels than one statement takes placeholders; the
// list then goes through a temporary table in groups.
TEST_F(TaggerUpdateTest, KnownAnnotationListsAreSplitAtTheLimit) {
  for (std::size_t count : {999u, 1000u, 2500u}) {
    // The set holds cat plus label1, label2 and so on, all distinct, so it reaches exactly count
    // names.
    std::set<std::string> known = {"cat"};
    while (known.size() < count) known.insert("label" + std::to_string(known.size()));
    auto const composed = compose(UpdateTaggerOperation("OldTagger", 1, 5, known, ""));
    // Groups of at most 999 names: 1000 names make (1000 + 998) / 999 = 2 groups, 2500 make 3.
    std::size_t const groups = (count + 998) / 999;
    // Up to 999 names the update composes 9 statements; above that it composes 8 plus 2 plus one
    // per group plus 1, that is 13 for 1000 names and 14 for 2500.
    std::size_t const expected = count <= 999 ? 9 : 8 + 2 + groups + 1;
    ASSERT_EQ(composed.queries.size(), expected) << count;
    std::size_t most = 0;
    // The second member of each composed query is the list whose size is held to the limit: no
    // statement may carry more than 999 values, and with 999 names one carries them all.
    for (auto const& query : composed.queries) most = std::max(most, std::get<1>(query).size());
    EXPECT_EQ(most, std::min<std::size_t>(count, 999)) << count;
  }
  std::set<std::string> known = {"cat"};
  while (known.size() < 1000) known.insert("label" + std::to_string(known.size()));
  // Running the split update for real: of the old relations only cat is among the 1000 known
  // names, so dog on photo 7 and gone on photo 8 are dropped and cat moves to version 1.5.
  write(UpdateTaggerOperation("OldTagger", 1, 5, known, ""));
  EXPECT_EQ(relations(),
            (std::vector<std::string>{"8|cat|OldTagger 1.5|0.25", "8|dog|Other 1.0|0.5"}));
}

TEST_F(PluginTableCompositionTest, RemovalDropsGonePluginsAndEmptiesConfiguredOnes) {
  addPhotoRegion();
  for (char const* feature : {"A", "B"}) write(AddDescriptorTableOperation(feature));
  for (char const* mapper : {"H_A_C8Q2", "K_A_C8Q2"}) write(AddBitcodeTableOperation(mapper));
  // With the segmenter at id 1, A, B and Recommender become plug-ins 2, 3 and 4.
  write(AddPluginOperation("A", 1, 0));
  write(AddPluginOperation("B", 1, 0));
  write(AddPluginOperation("Recommender", 1, 0));
  // Photo 9 is related only to A, photo 7 also to B, and photo 7 has a row in B_descriptors and in
  // H_A_C8Q2_bitcodes.
  exec(
      "INSERT INTO images (id, file_uri, analysis_status) VALUES (9, 'file:///c.jpg', 1);"
      "INSERT INTO images_plugins_relations VALUES (7, 3), (9, 2);"
      "INSERT INTO B_descriptors VALUES (7, 3, x'00');"
      "INSERT INTO H_A_C8Q2_bitcodes VALUES (7, 3, x'01');");
  // With every set empty nothing is composed.
  EXPECT_TRUE(compose(RemovePluginsOperation({}, {}, {}, {}, {})).queries.empty());
  // Of the listed features and mappers, those also in the last two sets, B and H_A_C8Q2, keep
  // their tables but lose their rows; A_descriptors and K_A_C8Q2_bitcodes are dropped. The plug-in
  // rows of A and Recommender go, while B's stays.
  write(RemovePluginsOperation({"A", "B"}, {"H_A_C8Q2", "K_A_C8Q2"}, {"Recommender"}, {"B"},
                               {"H_A_C8Q2"}));
  EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE name IN ('A_descriptors', "
                 "'B_descriptors', 'H_A_C8Q2_bitcodes', 'K_A_C8Q2_bitcodes') ORDER BY name"),
            (std::vector<std::string>{"B_descriptors", "H_A_C8Q2_bitcodes"}));
  EXPECT_EQ(value("SELECT count(*) FROM B_descriptors"), "0");
  EXPECT_EQ(value("SELECT count(*) FROM H_A_C8Q2_bitcodes"), "0");
  EXPECT_EQ(rows("SELECT plugin_name FROM plugins ORDER BY id"),
            (std::vector<std::string>{"Segmenter", "B"}));
  // Photo 7, whose rows were in both emptied tables, moves to status 2; photo 9 keeps status 1
  // even though its relation to A is removed.
  EXPECT_EQ(rows("SELECT id, analysis_status FROM images ORDER BY id"),
            (std::vector<std::string>{"7|2", "9|1"}));
  // Only the segmenter's relation to photo 7 is left; those of B and A are both removed.
  EXPECT_EQ(rows("SELECT image_id, plugin_id FROM images_plugins_relations ORDER BY image_id"),
            std::vector<std::string>{"7|1"});
}

// The client names a mapper by its plug-in name, which named no table, so
// the removal was refused; it now empties each configured table of that
// mapper and leaves other mappers' tables alone.
TEST_F(PluginTableCompositionTest, AMapperNamedByItsPluginNameLosesEveryConfiguredTable) {
  addPhotoRegion();
  // Three code tables, each with one row of photo 7: two belong to mapper H, one to HX, whose name
  // also starts with H.
  for (char const* table : {"H_A_C8Q2", "H_B_C8Q2", "HX_A_C8Q2"}) {
    write(AddBitcodeTableOperation(table));
    exec(std::string("INSERT INTO ") + table + "_bitcodes VALUES (7, 3, x'01');");
  }
  std::set<std::string> const configured{"H_A_C8Q2", "H_B_C8Q2", "HX_A_C8Q2"};
  // H matches H_A_C8Q2 and H_B_C8Q2 but not HX_A_C8Q2, which keeps its row; Unknown matches no
  // configured table and does not make the write fail.
  write(RemovePluginsOperation({}, {"H", "Unknown"}, {}, {}, configured));
  for (char const* table : {"H_A_C8Q2", "H_B_C8Q2"}) {
    EXPECT_EQ(value(std::string("SELECT count(*) FROM ") + table + "_bitcodes"), "0") << table;
  }
  EXPECT_EQ(value("SELECT count(*) FROM HX_A_C8Q2_bitcodes"), "1");
  // Photo 7 had rows in the emptied tables and moves to status 2.
  EXPECT_EQ(rows("SELECT id, analysis_status FROM images"), std::vector<std::string>{"7|2"});
}

// Names written into SQL as table or plug-in names must be plain identifiers.
TEST_F(PluginTableCompositionTest, RefusesNamesThatAreNotPlainIdentifiers) {
  // The quote would end an SQL string literal if the name were pasted into a statement.
  std::string const bad = "x' OR '1'='1";
  // One name argument per lambda: plug-in names, descriptor and code table names, the tagger's new
  // and old names, and each of the three name sets of the removal.
  std::vector<std::function<void()>> const operations = {
      [&] { run(AddPluginOperation(bad, 1, 0)); },
      [&] { run(AddDescriptorTableOperation(bad)); },
      [&] { run(AddBitcodeTableOperation(bad)); },
      [&] { run(AddDescriptorOperation(bad, 1, {1.0F}, 1)); },
      [&] { run(AddBitcodeOperation(bad, 1, {'a'}, 1)); },
      [&] { run(RepairBitcodeOperation(1, 1, bad, "", {})); },
      [&] { run(RepairBitcodeOperation(1, 1, "A", bad, {})); },
      [&] { run(UpdateTaggerOperation(bad, 1, 0, {}, "")); },
      [&] { run(UpdateTaggerOperation("A", 1, 0, {}, bad)); },
      [&] { run(RemovePluginsOperation({bad}, {}, {}, {}, {})); },
      [&] { run(RemovePluginsOperation({}, {bad}, {}, {}, {})); },
      [&] { run(RemovePluginsOperation({}, {}, {bad}, {}, {})); },
  };
  for (auto const& operation : operations) {
    // Each operation must be refused with this exact text, the fixed prefix followed by the
    // offending name.
    expectInvalidArgument(operation, "QueryComposer: name not allowed in SQL: " + bad);
  }
  // An empty name is refused as well, with nothing after the prefix.
  expectInvalidArgument([&] { run(AddDescriptorTableOperation("")); },
                        "QueryComposer: name not allowed in SQL: ");
  // No refused operation reached the database: this test adds no plug-in of its own, so the table
  // stays empty.
  EXPECT_EQ(value("SELECT count(*) FROM plugins"), "0");
}

}  // namespace
}  // namespace qor::tessiv::engine::database
