// Region writes, URI moves, photo removal and the canonical spelling of
// stored file URIs run through the real transaction against a new database:
// each changes exactly the rows it should and leaves every other photo's data
// alone.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/tessiv/engine/database/operations/AddRegionOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUriSpellingsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageRegionsOperation.hpp"
#include "qor/tessiv/engine/database/operations/RespellFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateFileUriOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateImageRegionsOperation.hpp"
#include "qor/tessiv/engine/database/results/FileUriSpellingsResult.hpp"
#include "qor/tessiv/engine/database/results/IdsResult.hpp"
#include "qor/tessiv/engine/database/results/RawRegionsResult.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine;
using namespace engine::database::operations;

// Photos in folders whose names trip an unescaped, case-insensitive LIKE,
// each with a region, a tag, a user attachment and detachment, a removed
// region and a thumbnail.
class RegionAndRemovalCompositionTest : public SqlCompositionTest {
 protected:
  // SetUp runs the base fixture's setup first, then seeds rows that every photo shares: plugins 1
  // to 3, annotation 1 ('dog') owned by plugin 2, and region 1, which has region_number 0 and
  // region_type 1. addPhoto then links each photo to these fixed ids.
  void SetUp() override {
    SqlCompositionTest::SetUp();
    db().exec(descriptorTableScript("Hist") +
              "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
              "(1, 'Whole', 1, 0), (2, 'Tagger', 1, 0), (3, 'Faces', 1, 0);"
              "INSERT INTO annotations (id, annotation) VALUES (1, 'dog');"
              "INSERT INTO annotations_plugins_relations (annotation_id, plugin_id) VALUES (1, 2);"
              "INSERT INTO regions (id, region_number, region_data, region_type) VALUES "
              "(1, 0, 'whole', 1);");
    std::vector<std::string> const uris = {"file:///p/a.jpg",
                                           "file:///p/a_b/c.jpg",
                                           "file:///p/axb/d.jpg",
                                           "file:///p/My%20Pics/e.jpg",
                                           "file:///p/My-other-20Pics/f.jpg",
                                           "file:///p/Raw/g.jpg",
                                           "file:///p/raw/h.jpg",
                                           "file:///p/a_b/sub/i.jpg",
                                           "file:///p/a_b/win\\j.jpg",
                                           "file:///q/file:///p/a_b/k.jpg"};
    // Ids start at 1, so a.jpg is photo 1, c.jpg is 2, and so on up to k.jpg, which is 10. Custom
    // ids are 100 plus the id, so d.jpg (photo 3) has custom id 103.
    for (std::size_t i = 0; i < uris.size(); ++i) addPhoto(static_cast<int>(i) + 1, uris[i]);
  }

  // Gives the photo exactly one row in each dependent table, except images_plugins_relations,
  // which gets two (plugins 1 and 2). After seeding, dependents() reports each photo as
  // "id|2|1|1|1|1|1|1|1".
  void addPhoto(int id, std::string const& uri) {
    std::string const i = std::to_string(id);
    std::string escaped;
    // The URI is spliced into a quoted SQL literal, so single quotes are doubled: "it's.jpg"
    // becomes "it''s.jpg" and is stored back as "it's.jpg".
    for (char c : uri) escaped += c == '\'' ? std::string("''") : std::string(1, c);
    db().exec("INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES (" + i + ", '" +
              escaped + "', " + std::to_string(100 + id) +
              ", 1);"
              "INSERT INTO images_plugins_relations VALUES (" +
              i + ", 1), (" + i +
              ", 2);"
              "INSERT INTO region_relations VALUES (" +
              i +
              ", 1, 1);"
              "INSERT INTO annotation_relations VALUES (" +
              i +
              ", 1, 1, 2, 0.5);"
              "INSERT INTO images_annotations_attachments (image_id, region_id, annotation_id, "
              "plugin_id) VALUES (" +
              i +
              ", 1, 1, 2);"
              "INSERT INTO images_annotations_detachments VALUES (" +
              i +
              ", 1);"
              "INSERT INTO regions_detachments (image_id, region_data, region_type, plugin_id) "
              "VALUES (" +
              i +
              ", 'gone', 1, 1);"
              "INSERT INTO Hist_descriptors VALUES (" +
              i +
              ", 1, x'01');"
              "INSERT INTO thumbnails VALUES (" +
              i + ", x'aa');");
  }

  // The rows come in id order, so the expected lists in the tests can be written positionally.
  Rows uris() { return db().rows("SELECT file_uri FROM images ORDER BY id"); }

  // How many rows of each table refer to each remaining photo: every photo
  // that stays must keep all of them.
  Rows dependents() {
    // Each returned row is pipe-joined, with the id first. FolderRemovalDeletesExactlyThatFolder
    // relies on that when it cuts the id off at the first '|'.
    return db().rows(
        "SELECT images.id, (SELECT COUNT(*) FROM images_plugins_relations r WHERE r.image_id = "
        "images.id), (SELECT COUNT(*) FROM region_relations r WHERE r.image_id = images.id), "
        "(SELECT COUNT(*) FROM annotation_relations r WHERE r.image_id = images.id), (SELECT "
        "COUNT(*) FROM images_annotations_attachments r WHERE r.image_id = images.id), (SELECT "
        "COUNT(*) FROM images_annotations_detachments r WHERE r.image_id = images.id), (SELECT "
        "COUNT(*) FROM regions_detachments r WHERE r.image_id = images.id), (SELECT COUNT(*) FROM "
        "Hist_descriptors r WHERE r.image_id = images.id), (SELECT COUNT(*) FROM thumbnails r "
        "WHERE r.image_id = images.id) FROM images ORDER BY images.id");
  }

  // Rows left by any table for photos that no longer exist.
  std::string orphans() {
    return db().value(
        "SELECT (SELECT COUNT(*) FROM images_annotations_attachments WHERE image_id NOT IN "
        "(SELECT id FROM images)) + (SELECT COUNT(*) FROM images_annotations_detachments WHERE "
        "image_id NOT IN (SELECT id FROM images)) + (SELECT COUNT(*) FROM regions_detachments "
        "WHERE image_id NOT IN (SELECT id FROM images)) + (SELECT COUNT(*) FROM Hist_descriptors "
        "WHERE image_id NOT IN (SELECT id FROM images))");
  }
};

// Deregistering a folder used an unescaped, case-insensitive LIKE: "a_b/"
// also deleted "axb/", "My%20Pics/" deleted other folders, "Raw/" deleted
// "raw/".
TEST_F(RegionAndRemovalCompositionTest, FolderRemovalDeletesExactlyThatFolder) {
  // The counts are captured before any removal, so the survivors can later be compared against
  // their own earlier counts.
  Rows const before = dependents();
  // With false, "a_b/" removes only c.jpg (photo 2). sub/i.jpg and win\j.jpg stay. "My%20Pics"
  // with true removes e.jpg (4) but not f.jpg (5). "Raw/" removes g.jpg (6) but not raw/h.jpg (7).
  write(RemoveImageDirectoryOperation(
      {{"file:///p/a_b/", false}, {"file:///p/My%20Pics", true}, {"file:///p/Raw/", false}}));
  EXPECT_EQ(uris(),
            (Rows{"file:///p/a.jpg", "file:///p/axb/d.jpg", "file:///p/My-other-20Pics/f.jpg",
                  "file:///p/raw/h.jpg", "file:///p/a_b/sub/i.jpg", "file:///p/a_b/win\\j.jpg",
                  "file:///q/file:///p/a_b/k.jpg"}));
  // Expected holds the earlier rows minus photos 2, 4 and 6, so every survivor must still show all
  // of its dependent counts.
  Rows expected;
  for (std::string const& row : before) {
    std::string const id = row.substr(0, row.find('|'));
    if (id != "2" && id != "4" && id != "6") expected.push_back(row);
  }
  EXPECT_EQ(dependents(), expected);
  EXPECT_EQ(orphans(), "0");

  write(RemoveImageDirectoryOperation({{"file:///p/a_b", true}}));
  // instr(...) = 1 is a literal prefix test, so no LIKE wildcard or case folding can affect this
  // check.
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM images WHERE instr(file_uri, 'file:///p/a_b/') = 1"),
            "0");
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM images"), "5");
}

TEST_F(RegionAndRemovalCompositionTest, RemovePhotosByNameTakesAllTheirRows) {
  Rows const before = dependents();
  // The unknown URI removes nothing. The third image names h.jpg by URI but photo 3 by custom id
  // 103.
  write(RemoveImageOperation({RegisteredImage(std::string("file:///p/a.jpg")),
                              RegisteredImage(std::string("file:///p/missing.jpg")),
                              RegisteredImage(std::string("file:///p/raw/h.jpg"), 103ULL)}));
  // Of photos 1, 3 and 7, only 7 survives. The custom id picked photo 3, and h.jpg's URI was not
  // used.
  EXPECT_EQ(db().value("SELECT group_concat(id) FROM images WHERE id IN (1, 3, 7)"), "7")
      << "a photo named by both is removed by its custom id";
  // Ten photos become eight: photo 1 by URI and photo 3 by custom id.
  EXPECT_EQ(dependents().size(), before.size() - 2);
  EXPECT_EQ(orphans(), "0");
  // An empty list is rejected while composing, before any SQL is built.
  expectInvalidArgument([&] { compose(RemoveImageOperation({})); },
                        "QueryComposer for RemoveImageOperation: At least one image must be "
                        "specified");
}

// Moving a folder pasted the caller's URIs between quotes into the SQL and
// replaced every occurrence of the source folder inside a URI; it also
// matched folders with LIKE.
TEST_F(RegionAndRemovalCompositionTest, FolderMoveRewritesOnlyTheLeadingPart) {
  // Photo 11 needs its quote carried through the move. Photo 12 repeats the source folder inside
  // its own path.
  addPhoto(11, "file:///p/a_b/it's.jpg");
  addPhoto(12, "file:///p/a_b/file:///p/a_b/odd.jpg");
  write(UpdateFileUrisOperation("file:///p/a_b", "file:///n/", {}, false));
  EXPECT_EQ(uris(), (Rows{"file:///p/a.jpg", "file:///n/c.jpg", "file:///p/axb/d.jpg",
                          "file:///p/My%20Pics/e.jpg", "file:///p/My-other-20Pics/f.jpg",
                          "file:///p/Raw/g.jpg", "file:///p/raw/h.jpg", "file:///p/a_b/sub/i.jpg",
                          "file:///p/a_b/win\\j.jpg", "file:///q/file:///p/a_b/k.jpg",
                          "file:///n/it's.jpg", "file:///p/a_b/file:///p/a_b/odd.jpg"}));

  // The match is case-sensitive: Raw/g.jpg (6) moves and raw/h.jpg (7) does not.
  write(UpdateFileUrisOperation("file:///p/Raw/", "file:///r/", {}, true));
  EXPECT_EQ(db().value("SELECT file_uri FROM images WHERE id = 6"), "file:///r/g.jpg");
  EXPECT_EQ(db().value("SELECT file_uri FROM images WHERE id = 7"), "file:///p/raw/h.jpg");

  write(UpdateFileUrisOperation("file:///p/a_b/", "file:///m/",
                                {"file:///p/a_b/file:///p/a_b/odd.jpg", "file:///p/a_b/sub/i.jpg"},
                                true));
  EXPECT_EQ(db().value("SELECT file_uri FROM images WHERE id = 12"),
            "file:///m/file:///p/a_b/odd.jpg");
  EXPECT_EQ(db().value("SELECT file_uri FROM images WHERE id = 8"), "file:///m/sub/i.jpg");
  EXPECT_EQ(db().value("SELECT file_uri FROM images WHERE id = 9"), "file:///p/a_b/win\\j.jpg")
      << "not in the list";
}

// A listed move of more photos than one statement can bind.
TEST_F(RegionAndRemovalCompositionTest, LongListedFolderMove) {
  // The 1200 photos get ids 1000 to 2199. Each URI holds a quote, doubled here for the literal and
  // left single in listed.
  std::string insert = "INSERT INTO images (id, file_uri, analysis_status) VALUES ";
  std::vector<std::string> listed;
  for (int i = 0; i < 1200; ++i) {
    std::string const uri = "file:///big/" + std::to_string(i) + "'.jpg";
    insert += std::string(i ? "," : "") + "(" + std::to_string(1000 + i) + ", 'file:///big/" +
              std::to_string(i) + "''.jpg', 1)";
    // Every hundredth photo (i = 0, 100, ..., 1100) is left off the list, so 1188 are listed.
    if (i % 100 != 0) listed.push_back(uri);
  }
  db().exec(insert + ";");
  UpdateFileUrisOperation const move("file:///big/", "file:///moved/", listed, false);
  // A list this long is split into two composed queries. The write must still apply all of them.
  EXPECT_EQ(compose(move).queries.size(), 2u);
  write(move);
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM images WHERE instr(file_uri, 'file:///moved/') = 1"),
            "1188");
  // Photo 1100 is i = 100, which is not listed, so it stays.
  EXPECT_EQ(db().value("SELECT file_uri FROM images WHERE id = 1100"), "file:///big/100'.jpg");
  EXPECT_EQ(db().value("SELECT file_uri FROM images WHERE id = 1101"), "file:///moved/101'.jpg");
}

TEST_F(RegionAndRemovalCompositionTest, MoveOnePhoto) {
  // The first move finds photo 1 by URI. The second passes a URI that matches nothing plus custom
  // id 103, and photo 3 moves, so the custom id decides.
  write(UpdateFileUriOperation(RegisteredImage(std::string("file:///p/a.jpg")), "file:///z/1.jpg"));
  write(UpdateFileUriOperation(RegisteredImage(std::string("file:///ignored"), 103ULL),
                               "file:///z/3.jpg"));
  EXPECT_EQ(db().rows("SELECT file_uri FROM images WHERE id IN (1, 3) ORDER BY id"),
            (Rows{"file:///z/1.jpg", "file:///z/3.jpg"}));
}

// "id|stored|canonical|custom id|analysed|edited" per listed photo.
Rows spellingsOf(FileUriSpellingsResult const& result) {
  // A missing custom id prints as an empty field, as photo 22 shows. The flags print as 0 or 1.
  Rows listed;
  for (FileUriSpelling const& photo : result.elements()) {
    listed.push_back(std::to_string(photo.imageId) + "|" + photo.fileUri + "|" +
                     photo.canonicalFileUri + "|" +
                     (photo.customId ? std::to_string(*photo.customId) : "") + "|" +
                     std::to_string(photo.analysed) + "|" + std::to_string(photo.edited));
  }
  return listed;
}

// Only the URIs outside "file:///" are read; those in another spelling come
// with the photos whose canonical spelling they would take, and take it
// unless removed or kept. Other schemes, other hosts and escapes stay.
TEST_F(RegionAndRemovalCompositionTest, OtherSpellingsOfFileUrisTakeTheCanonicalOne) {
  EXPECT_TRUE(read<FileUriSpellingsResult>(GetFileUriSpellingsOperation()).elements().empty());
  Rows const before = dependents();
  // Photos 21 to 26 vary the scheme's case and the "localhost" host. Photo 24 uses another scheme
  // and photo 25 another host, and neither may be listed. The error_images pairs collide once they
  // are respelled.
  db().exec(
      "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES "
      "(21, 'FILE:///p/a.jpg', 121, 0), (22, 'file://localhost/s/two.jpg', NULL, 1), "
      "(23, 'File://LOCALHOST/s/My%20Pics/%C3%A9.jpg', 123, 0), (24, 'http://host/x.jpg', 124, "
      "0), (25, 'file://server/share/y.jpg', 125, 0), (26, 'FILE://localhost/s/kept.jpg', 126, 1);"
      "INSERT INTO error_images (file_uri, custom_id, error_code) VALUES "
      "('FILE:///e/1.jpg', 0, 1), ('file://localhost/e/1.jpg', 0, 2), ('file:///e/2.jpg', 0, 1), "
      "('file://LocalHost/e/2.jpg', 0, 2), ('file://localhost/e/3.jpg', 0, 1);");
  // Photo 1 is listed because 21 would take its canonical URI. The rows come in canonical-URI
  // order and then by id ("M" sorts before "k" and "t"). Percent escapes survive unchanged.
  EXPECT_EQ(
      spellingsOf(read<FileUriSpellingsResult>(GetFileUriSpellingsOperation())),
      (Rows{"1|file:///p/a.jpg|file:///p/a.jpg|101|1|1",
            "21|FILE:///p/a.jpg|file:///p/a.jpg|121|0|0",
            "23|File://LOCALHOST/s/My%20Pics/%C3%A9.jpg|file:///s/My%20Pics/%C3%A9.jpg|123|0|0",
            "26|FILE://localhost/s/kept.jpg|file:///s/kept.jpg|126|1|0",
            "22|file://localhost/s/two.jpg|file:///s/two.jpg||1|0"}));

  // The arguments are: photo 21 to remove, photo 22 to respell with custom id 555, and photo 26 to
  // keep. Photo 23, which is named nowhere, still takes its canonical spelling.
  write(RespellFileUrisOperation({21}, {{22, 555}}, {26}));
  EXPECT_EQ(db().rows("SELECT id, file_uri, custom_id FROM images WHERE id > 20 ORDER BY id"),
            (Rows{"22|file:///s/two.jpg|555", "23|file:///s/My%20Pics/%C3%A9.jpg|123",
                  "24|http://host/x.jpg|124", "25|file://server/share/y.jpg|125",
                  "26|FILE://localhost/s/kept.jpg|126"}));
  // The new photos sort after ids 1 to 10, so trimming to the earlier size compares only the
  // original ten. Their counts must not change.
  Rows after = dependents();
  after.resize(before.size());
  EXPECT_EQ(after, before);
  EXPECT_EQ(orphans(), "0");
  // Each error URI ends as one canonical row. In both collisions (e/1 and e/2) the row with code 1
  // remains, and e/3 is simply respelled.
  EXPECT_EQ(db().rows("SELECT file_uri, error_code FROM error_images ORDER BY file_uri"),
            (Rows{"file:///e/1.jpg|1", "file:///e/2.jpg|1", "file:///e/3.jpg|1"}));
  // Only the kept photo 26 is still in another spelling.
  EXPECT_EQ(spellingsOf(read<FileUriSpellingsResult>(GetFileUriSpellingsOperation())),
            Rows{"26|FILE://localhost/s/kept.jpg|file:///s/kept.jpg|126|1|0"});
}

// The segmenter must already be related to the photo.
TEST_F(RegionAndRemovalCompositionTest, AddRegionWithAndWithoutDescriptor) {
  // Plugin 3 ("Faces") is related to photos 1, 3 and 4 beforehand, which the test's comment
  // requires.
  db().exec("INSERT INTO images_plugins_relations VALUES (1, 3), (3, 3), (4, 3);");
  // Quotes and spaces in the region data must come back exactly as given.
  std::string const data = "22 serialization::archive 19 0 0 'quoted' region";
  auto const added = read<RawRegionsResult>(
      AddRegionOperation(RegisteredImage(std::string("file:///p/a.jpg")),
                         RegionInfo("Faces", 4, 3, data), "Hist", {1.0f, 2.0f}));
  ASSERT_EQ(added.elements().size(), 1u);
  auto const [id, storedData, type] = added.elements().front();
  EXPECT_EQ(storedData, data);
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(
      db().value("SELECT plugin_id FROM region_relations WHERE image_id = 1 AND region_id = " +
                 std::to_string(id)),
      "3");
  // The two floats are stored as 8 bytes, 4 for each value.
  EXPECT_EQ(db().value("SELECT length(feature_data) FROM Hist_descriptors WHERE image_id = 1 AND "
                       "region_id = " +
                       std::to_string(id)),
            "8");
  // The same region on another photo shares the regions row.
  auto const again = read<RawRegionsResult>(
      AddRegionOperation(RegisteredImage(103ULL), RegionInfo("Faces", 4, 3, data)));
  // Photo 3, found by custom id 103 and given no descriptor, gets the same regions id as photo 1.
  EXPECT_EQ(std::get<0>(again.elements().front()), id);
  EXPECT_EQ(
      db().value("SELECT COUNT(*) FROM region_relations WHERE region_id = " + std::to_string(id)),
      "2");
  // The shape stored under another local index found no row, so the photo
  // got neither the region nor its descriptor.
  auto const elsewhere = read<RawRegionsResult>(
      AddRegionOperation(RegisteredImage(104ULL), RegionInfo("Faces", 4, 0, data), "Hist", {3.0f}));
  // Even with local index 0 instead of 3, the result carries the existing region id. Photo 4 also
  // gets a 4-byte, one-float Hist descriptor under it.
  ASSERT_EQ(elsewhere.elements().size(), 1u);
  EXPECT_EQ(std::get<0>(elsewhere.elements().front()), id);
  EXPECT_EQ(db().value("SELECT length(feature_data) FROM Hist_descriptors WHERE image_id = 4 AND "
                       "region_id = " +
                       std::to_string(id)),
            "4");
}

// Rotating regions moves every relation from the old region to the new one.
TEST_F(RegionAndRemovalCompositionTest, UpdateRegionsRedirectsEveryRelation) {
  std::string const photo = "file:///p/a.jpg";
  // The missing URI adds nothing, so exactly one new region id comes back, for photo 1's region 1.
  auto const ids = read<IdsResult>(
      UpdateImageRegionsOperation({photo, "file:///p/missing.jpg"}, {{photo, {1}}},
                                  {{photo, {RegionInfo("Whole", 1, 0, "turned")}}}, {"Hist"}, {}));
  ASSERT_EQ(ids.elements().size(), 1u);
  std::string const newId = std::to_string(ids.elements().front());
  // Region 1 is shared by all ten photos, so it cannot be rewritten in place; a new regions row is
  // required.
  EXPECT_NE(newId, "1");
  // For photo 1, every table now points at the new id. Photo 2 must still point at region 1.
  for (std::string const table : {"region_relations", "annotation_relations",
                                  "images_annotations_attachments", "Hist_descriptors"}) {
    EXPECT_EQ(db().rows("SELECT region_id FROM " + table + " WHERE image_id = 1"), Rows{newId})
        << table;
    EXPECT_EQ(db().rows("SELECT region_id FROM " + table + " WHERE image_id = 2"), Rows{"1"})
        << table;
  }
  // Both checks throw while composing, which shows the order of validation: fileUris first, then
  // the two maps.
  expectInvalidArgument([&] { compose(UpdateImageRegionsOperation({}, {}, {}, {}, {})); },
                        "fileUris must not be empty");
  expectInvalidArgument([&] { compose(UpdateImageRegionsOperation({photo}, {}, {}, {}, {})); },
                        "regionIdsToUpdate and changedRegions must not be empty");
}

TEST_F(RegionAndRemovalCompositionTest, RemoveRegionsRecordsDetachmentsExceptKeptFaces) {
  // Photo 1 gains two more regions through plugin 3. Region 2 has type 4 and region 3 has type 6.
  db().exec(
      "INSERT INTO images_plugins_relations VALUES (1, 3);"
      "INSERT INTO regions (id, region_number, region_data, region_type) VALUES "
      "(2, 0, 'face-4', 4), (3, 1, 'face-6', 6);"
      "INSERT INTO region_relations VALUES (1, 2, 3), (1, 3, 3);");
  // Photo 1 is found by custom id 101. With true, region 2 (type 4) gets a detachment row and
  // region 3 (type 6) gets none.
  write(RemoveImageRegionsOperation(RegisteredImage(101ULL), {2, 3}, true));
  EXPECT_EQ(db().rows("SELECT region_id FROM region_relations WHERE image_id = 1"), Rows{"1"});
  EXPECT_EQ(db().rows("SELECT region_data FROM regions_detachments WHERE image_id = 1 ORDER BY 1"),
            (Rows{"face-4", "gone"}));
  // Only the relations are deleted; all three regions rows remain.
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM regions"), "3") << "region rows stay";
  // With false, no detachment is recorded. Photo 3 keeps only its seeded 'gone' row, so the count
  // stays 1.
  write(
      RemoveImageRegionsOperation(RegisteredImage(std::string("file:///p/axb/d.jpg")), {1}, false));
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM region_relations WHERE image_id = 3"), "0");
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM regions_detachments WHERE image_id = 3"), "1");
}

}  // namespace
}  // namespace qor::tessiv::testing
