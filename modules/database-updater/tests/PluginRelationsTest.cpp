// The in-place updates of the step to release 1.2.6: renaming plug-ins and
// relating annotations to plug-ins, on every layout that step meets.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "UpdaterTestSupport.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/tools/DatabaseUpdater.hpp"

namespace qor::tessiv::testing {
namespace {

using error_handling::StatusCodes;
using tools::DatabaseUpdater;

using AnnotationsByPlugin = std::map<std::string, std::vector<std::string>>;

// What the server's step passes, cut down to names the fixtures hold and
// some they do not ("Blue", "No Face", "colloseum").
AnnotationsByPlugin const kRelations = {
    {"ColorPaletteTagger", {"Red", "Blue"}},
    {"PortraitTagger", {"Face", "No Face", "Smile"}},
    {"SceneContentTagger", {"church_outdoor", "colloseum", "church", "beach"}},
};

// Runs the step as the server does: both renames first, then the relations. The order matters
// because the map names PortraitTagger and SceneContentTagger. Each relation is resolved by name
// through subselects, as the failure test's expected statement text shows. A legacy-named row
// would therefore match nothing if the relations ran before the renames. A name the file lacks
// gives a NULL id, and INSERT OR IGNORE then skips that pair instead of failing.
void _run126(std::string const& path, AnnotationsByPlugin const& relations) {
  DatabaseUpdater updater(path);
  updater.renamePlugin("PortraitLegacyTagger", "PortraitTagger");
  updater.renamePlugin("SceneContentLegacyTagger", "SceneContentTagger");
  updater.addTableAnnotationsPluginsRelations(relations);
}

struct Layout {
  // Used as the instance's test name by the generator passed to INSTANTIATE_TEST_SUITE_P.
  char const* name;
  // Fixture files makeDatabase loads in order to build the starting file.
  std::vector<std::string> fixtures;
  // Extra SQL run after the fixtures. For PreRegions it drops the relation table and gives
  // plug-ins 1 and 2 their legacy names, so both renames and the table creation have work to do.
  char const* more;
  // The column that holds plug-in names in this layout, "name" or "plugin_name". The updater must
  // find the right one.
  char const* pluginColumn;
  // Plug-in names after the step, by id, and the relations it adds (ids).
  std::vector<std::string> plugins;
  // Compared as "annotation_id|plugin_id" rows; the lists are sorted before comparison, so their
  // order here is free.
  std::vector<std::string> relations;
};

// clang-format off
std::vector<Layout> const kLayouts = {
    {"NameColumns", {"plugin-relations-layout.sql"}, "", "name",
     {"1|'PortraitTagger'", "2|'SceneContentTagger'", "3|'ColorPaletteTagger'", "4|'O'Brien's Tagger'"},
     {"1|1", "2|1", "3|2", "4|2", "5|3"}},
    // The files the regions migration reads, before the relation table existed.
    {"PreRegions", kPreRegions,
     "DROP TABLE annotations_plugins_relations;"
     "UPDATE plugins SET plugin_name = 'SceneContentLegacyTagger' WHERE id = 1;"
     "UPDATE plugins SET plugin_name = 'PortraitLegacyTagger' WHERE id = 2;",
     "plugin_name",
     {"1|'SceneContentTagger'", "2|'PortraitTagger'", "3|'ColorPaletteTagger'",
      "4|'SceneEmbeddingExtractor'", "5|'ColorHistogramGridExtractor'", "6|'LevelHashMapper'"},
     {"1|1", "10|2", "2|1", "7|2", "8|3", "9|1"}},
};
// clang-format on

class PluginRelationsTest : public ::testing::TestWithParam<Layout> {
 protected:
  // Declared before path so that it is constructed first; members initialise in declaration order,
  // and path is taken from it.
  TempFolder folder;
  std::string const path = folder.file("backend.db");
};

// The second run must leave the file byte for byte as the first left it. Once no legacy names
// remain and every pair exists, neither the renames nor the relation inserts may write anything.
TEST_P(PluginRelationsTest, RenamesAndRelatesWhatExistsAndARerunChangesNothing) {
  auto const& layout = GetParam();
  makeDatabase(path, layout.fixtures, layout.more);

  _run126(path, kRelations);
  RawDb db(path);
  // Text values come back single-quoted and integers bare, so "4|'O'Brien's Tagger'" is plug-in 4
  // with its quotes kept as data.
  EXPECT_EQ(typedRows(db, std::string("SELECT id, ") + layout.pluginColumn + " FROM plugins"),
            sorted(layout.plugins));
  EXPECT_EQ(typedRows(db, "SELECT annotation_id, plugin_id FROM annotations_plugins_relations"),
            sorted(layout.relations));

  // Snapshot taken only after the first run, so what the second run is held to is the state the
  // step itself produced.
  auto const before = fileContents(path);
  _run126(path, kRelations);
  EXPECT_EQ(fileContents(path), before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PluginRelationsTest, ::testing::ValuesIn(kLayouts),
                         [](auto const& info) { return std::string(info.param.name); });

// The engine's current schema names the columns plugin_name and annotation,
// as the pre-regions files do; a file made by the engine takes the step too.
TEST(PluginRelationsCurrentSchemaTest, RelatesByTheCurrentColumnNames) {
  // The file here comes from the engine's own schema creation rather than from a fixture; a return
  // of 0 means it was made.
  TempFolder folder;
  std::string const path = folder.file("backend.db");
  ASSERT_EQ(utility::sqliteCreate(path, true), 0);
  // Seeds one legacy-named plug-in and one plain one, and two annotations, one for each of them.
  RawDb(path).exec(
      "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
      "(1, 'SceneContentLegacyTagger', 1, 0), (2, 'ColorPaletteTagger', 1, 0);"
      "INSERT INTO annotations (id, annotation) VALUES (1, 'church'), (2, 'Red');");
  _run126(path, kRelations);
  RawDb db(path);
  EXPECT_EQ(db.value("SELECT plugin_name FROM plugins WHERE id = 1"), "SceneContentTagger");
  // Only church by plug-in 1 and Red by plug-in 2 exist here; every other name in kRelations finds
  // no row and adds nothing.
  EXPECT_EQ(typedRows(db, "SELECT annotation_id, plugin_id FROM annotations_plugins_relations"),
            (std::vector<std::string>{"1|1", "2|2"}));
}

// With a plugins table but no annotations table, the first relation insert fails. The table it has
// just created must vanish with it, so the creation and the inserts are undone together.
TEST(PluginRelationsFailureTest, AFailingRelationAddsNeitherTableNorRelation) {
  TempFolder folder;
  std::string const path = folder.file("backend.db");
  // The empty fixture list leaves only the extra statement, so the file holds plugins with a name
  // column and nothing else.
  makeDatabase(path, {}, "CREATE TABLE plugins (id INTEGER PRIMARY KEY, name TEXT NOT NULL);");
  DatabaseUpdater updater(path);
  // thrown runs the lambda and hands back the error it raised, so its status and text can be
  // inspected.
  auto const error = thrown([&] {
    updater.addTableAnnotationsPluginsRelations({{"ColorPaletteTagger", {"Red"}}});
  });
  EXPECT_EQ(error.statusCode(), StatusCodes::DATABASE_OPERATION_FAILED);
  // The exact text the updater reports, with the table creation and each insert joined by a
  // newline. The names appear as string literals and the columns as this layout's name column.
  std::string const statements =
      "CREATE TABLE IF NOT EXISTS annotations_plugins_relations (annotation_id INTEGER NOT NULL, "
      "plugin_id INTEGER NOT NULL, PRIMARY KEY (annotation_id, plugin_id), FOREIGN KEY "
      "(annotation_id) REFERENCES annotations(id) ON DELETE CASCADE, FOREIGN KEY (plugin_id) "
      "REFERENCES plugins(id) ON DELETE CASCADE);\n"
      "INSERT OR IGNORE INTO annotations_plugins_relations (annotation_id, plugin_id) VALUES "
      "((SELECT annotations.id FROM annotations WHERE annotations.name = 'Red'), (SELECT "
      "plugins.id FROM plugins WHERE plugins.name = 'ColorPaletteTagger'));";
  // rfind with position 0 succeeds only at the start, so this checks the description begins with
  // the prefix. The prefix is the statements followed by ": "; SQLite's message comes after it.
  EXPECT_EQ(error.description().rfind("DatabaseUpdater: " + statements + ": ", 0), 0u)
      << error.description();
  EXPECT_NE(error.description().find("no such table: annotations"), std::string::npos);
  RawDb db(path);
  // Only the original table is left, so the failed call created nothing that stays.
  EXPECT_EQ(tablesOf(db), std::vector<std::string>{"plugins"});
}

// The first call creates the table from an empty map. A hand-made row then shows that a second
// call leaves an existing table and its rows alone.
TEST(PluginRelationsEdgeTest, AnEmptyMapOnlyCreatesTheTableAndKeepsAnExistingOne) {
  TempFolder folder;
  std::string const path = folder.file("backend.db");
  makeDatabase(path, {"plugin-relations-layout.sql"});
  DatabaseUpdater(path).addTableAnnotationsPluginsRelations({});
  RawDb(path).exec("INSERT INTO annotations_plugins_relations VALUES (1, 1);");
  DatabaseUpdater(path).addTableAnnotationsPluginsRelations({});
  RawDb db(path);
  EXPECT_EQ(typedRows(db, "SELECT * FROM annotations_plugins_relations"),
            std::vector<std::string>{"1|1"});
}

TEST(PluginRelationsEdgeTest, QuotesInNamesAreDataAndAConflictingRenameIsSkipped) {
  TempFolder folder;
  std::string const path = folder.file("backend.db");
  makeDatabase(path, {"plugin-relations-layout.sql"});
  {
    // The block closes this updater before RawDb reads the file back.
    DatabaseUpdater updater(path);
    // The relation is added under the old name before the rename; because it links by id, it must
    // still hold afterwards.
    updater.addTableAnnotationsPluginsRelations({{"O'Brien's Tagger", {"it's"}}});
    updater.renamePlugin("O'Brien's Tagger", "Tagger 'Q'");
    // Another row has this name already: the unique index refuses, silently.
    updater.renamePlugin("ColorPaletteTagger", "PortraitLegacyTagger");
    // No plug-in has this name, so the rename changes nothing and must not throw.
    updater.renamePlugin("NoSuchTagger", "AnyTagger");
  }
  RawDb db(path);
  // Annotation 6 is "it's" and plug-in 4 the quoted tagger in the layout fixture; quotes reach the
  // database as text, not as statement syntax.
  EXPECT_EQ(typedRows(db, "SELECT * FROM annotations_plugins_relations"),
            std::vector<std::string>{"6|4"});
  // Plug-in 3 keeps its name after the refused rename, and 4 carries the new name with its inner
  // quotes.
  EXPECT_EQ(typedRows(db, "SELECT id, name FROM plugins WHERE id IN (3, 4)"),
            (std::vector<std::string>{"3|'ColorPaletteTagger'", "4|'Tagger 'Q''"}));
}

TEST(PluginRelationsEdgeTest, NoFileIsOpenedOrMadeWhereNoneExists) {
  TempFolder folder;
  std::string const path = folder.file("backend.db");
  // Constructing on a missing path must fail before SQLite's open could create an empty file
  // there.
  auto const error = thrown([&] { DatabaseUpdater updater(path); });
  EXPECT_EQ(error.statusCode(), StatusCodes::DATABASE_FILE_MISSING);
  // The folder stays empty, so no database, journal or other file was left behind.
  EXPECT_TRUE(filesIn(folder.path()).empty());
}

}  // namespace
}  // namespace qor::tessiv::testing
