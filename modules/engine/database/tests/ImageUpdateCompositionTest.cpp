// Photo updates run through the real transaction against a new database: a
// full or partial update changes exactly the updated photo's rows.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/AddErrorImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddThumbnailOperation.hpp"
#include "qor/tessiv/engine/database/operations/SetAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateImageOperation.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine;
using namespace engine::database::operations;

// Photo 1 (file:///a.jpg, custom id 42) has the whole-image region 1, a face
// region 2 of the kept kind and a face region 3 of another kind, tags "sky"
// (tagger) and "Anna" (the user's, also attached), descriptors and a
// thumbnail. Photo 2 shares regions 1 and 2 and must never change.
class ImageUpdateCompositionTest : public SqlCompositionTest {
 protected:
  // Rebuilds the two photos with fixed ids. Plug-ins 1 to 5 are Whole, Faces, Tagger, Custom and
  // Hist, and the rows below refer to these numbers directly.
  void SetUp() override {
    SqlCompositionTest::SetUp();
    // descriptorTableScript("Hist") yields the statements that make Hist_descriptors. They are
    // prepended so the table exists before its rows are inserted.
    db().exec(descriptorTableScript("Hist") +
              "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
              "(1, 'Whole', 1, 0), (2, 'Faces', 1, 0), (3, 'Tagger', 2, 0), (4, 'Custom', 1, 0), "
              "(5, 'Hist', 1, 0);"
              "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES "
              "(1, 'file:///a.jpg', 42, 1), (2, 'file:///b.jpg', 43, 1);"
              "INSERT INTO images_plugins_relations (image_id, plugin_id) VALUES "
              "(1, 1), (1, 2), (1, 3), (1, 4), (1, 5), (2, 1), (2, 2), (2, 3), (2, 4), (2, 5);"
              "INSERT INTO regions (id, region_number, region_data, region_type) VALUES "
              "(1, 0, 'whole', 1), (2, 0, 'face-x', 6), (3, 1, 'face-y', 4);"
              "INSERT INTO region_relations (image_id, region_id, plugin_id) VALUES "
              "(1, 1, 1), (1, 2, 2), (1, 3, 2), (2, 1, 1), (2, 2, 2);"
              "INSERT INTO annotations (id, annotation) VALUES (1, 'sky'), (2, 'Anna');"
              "INSERT INTO annotations_plugins_relations (annotation_id, plugin_id) VALUES (1, 3), "
              "(2, 4);"
              "INSERT INTO annotation_relations (image_id, region_id, annotation_id, plugin_id, "
              "confidence) VALUES (1, 1, 1, 3, 0.7), (1, 2, 2, 4, 0.9), (2, 1, 1, 3, 0.6), "
              "(2, 2, 2, 4, 0.8);"
              "INSERT INTO images_annotations_attachments (image_id, region_id, annotation_id, "
              "plugin_id) VALUES (1, 2, 2, 4);"
              "INSERT INTO Hist_descriptors (image_id, region_id, feature_data) VALUES "
              "(1, 1, x'01'), (1, 2, x'02'), (2, 1, x'03'), (2, 2, x'04');"
              "INSERT INTO thumbnails (image_id, thumbnail_data) VALUES (1, x'aa'), (2, x'bb');");
    // A snapshot of photo 2 taken before any test write. Each test compares against it to show
    // that only photo 1 changed.
    otherPhoto_ = photoRows(2);
  }

  // Every row that belongs to one photo, as text.
  Rows photoRows(int id) {
    // Shared by every child query, so all of them are limited to the one photo.
    std::string const where = " WHERE image_id = " + std::to_string(id);
    // The first row is the identity line. ifnull renders a missing custom id as "null", so a lost
    // id shows in the comparison.
    Rows rows = db().rows(
        "SELECT file_uri || '|' || ifnull(custom_id, 'null') || '|' || "
        "analysis_status FROM images WHERE id = " +
        std::to_string(id));
    // Each query sorts on its one text column, so the rows compare the same whatever order they
    // were inserted in. Thumbnails need no ORDER BY since a photo holds at most one.
    for (std::string const& query :
         {"SELECT 'plugin ' || plugin_id FROM images_plugins_relations" + where + " ORDER BY 1",
          "SELECT 'region ' || region_id || ' ' || plugin_id FROM region_relations" + where +
              " ORDER BY 1",
          "SELECT 'tag ' || region_id || ' ' || annotation_id || ' ' || plugin_id || ' ' || "
          "confidence FROM annotation_relations" +
              where + " ORDER BY 1",
          "SELECT 'hist ' || region_id || ' ' || hex(feature_data) FROM Hist_descriptors" + where +
              " ORDER BY 1",
          "SELECT 'thumb ' || hex(thumbnail_data) FROM thumbnails" + where}) {
      for (std::string const& row : db().rows(query)) rows.push_back(row);
    }
    return rows;
  }

  // Builds an update of the given photo with thumbnail 0x09 and plug-ins Whole and Tagger. It adds
  // the tag "sea" at 0.5 on region key 0 and a whole region carrying a one-value Hist descriptor.
  // The keep set and the full flag vary per test.
  UpdateImageOperation update(ImageBase const& image, bool full,
                              std::set<std::string> const& keep = {}) {
    RegionFeatures whole("Whole", 1, 0, "whole");
    whole.addFeatureResult(FeatureResult("Hist", {1.0f}));
    return UpdateImageOperation(image, {0x09}, {{"Whole", {1, 0}}, {"Tagger", {2, 0}}},
                                {{0, {TaggingResult("sea", 0.5f, "Tagger")}}}, {{0, whole}}, {}, {},
                                {}, {}, keep, full, {"Hist"}, {});
  }

  Rows otherPhoto_;
};

// A full update rebuilt the images row from the request: a photo named only
// by custom id lost its file URI, one named only by file URI lost its custom
// id.
TEST_F(ImageUpdateCompositionTest, FullUpdateKeepsTheStoredIdentity) {
  // A full update addressed only by custom id 42.
  write(update(ImageBase(42ULL), true));
  // After the full update, plug-in 5 and region 3 are gone from photo 1 and region 2 stays.
  // Tagger's "sky" becomes "sea" at 0.5, the Hist row of region 1 is rewritten, and the thumbnail
  // becomes 09.
  Rows const expected = {
      "file:///a.jpg|42|1", "plugin 1",        "plugin 2",   "plugin 3",
      "plugin 4",           "region 1 1",      "region 2 2", "tag 1 3 3 0.5",
      "tag 2 2 4 1.0",      "hist 1 0000803F", "hist 2 02",  "thumb 09",
  };
  // The new tag "sea" has annotation id 3; the face annotation comes back
  // with confidence 1.
  EXPECT_EQ(photoRows(1), expected);
  EXPECT_EQ(photoRows(2), otherPhoto_);

  // The same update addressed only by URI must still keep custom id 42 in the identity line.
  write(update(ImageBase(std::string("file:///a.jpg")), true));
  EXPECT_EQ(photoRows(1).front(), "file:///a.jpg|42|1");
  EXPECT_EQ(photoRows(2), otherPhoto_);
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM regions"), "3") << "regions are shared, never deleted";
}

TEST_F(ImageUpdateCompositionTest, PartialUpdateReplacesOnlyTheRerunTaggersTags) {
  // A partial update by URI. Plug-in 5, region 3, the user's tag at 0.9 and thumbnail AA all stay,
  // and only Tagger's tag changes from "sky" to "sea".
  write(update(ImageBase(std::string("file:///a.jpg")), false));
  EXPECT_EQ(photoRows(1),
            (Rows{"file:///a.jpg|42|1", "plugin 1", "plugin 2", "plugin 3", "plugin 4", "plugin 5",
                  "region 1 1", "region 2 2", "region 3 2", "tag 1 3 3 0.5", "tag 2 2 4 0.9",
                  "hist 1 0000803F", "hist 2 02", "thumb AA"}));
  EXPECT_EQ(photoRows(2), otherPhoto_);

  // A tagger whose annotations are kept keeps its old tags next to the new.
  db().exec(
      "UPDATE annotation_relations SET confidence = 0.25 WHERE image_id = 1 AND "
      "annotation_id = 3");
  // Tagger is in the keep set, so its existing "sea" row keeps 0.25 instead of being written
  // again.
  write(update(ImageBase(42ULL), false, {"Tagger"}));
  EXPECT_EQ(db().value("SELECT confidence FROM annotation_relations WHERE image_id = 1 AND "
                       "annotation_id = 3"),
            "0.25");
}

TEST_F(ImageUpdateCompositionTest, RemovedTaggerLosesItsTagsAndRelation) {
  RegionFeatures whole("Whole", 1, 0, "whole");
  // "Tagger" is passed in the list after the annotation arguments. The checks below expect its
  // relations and its plug-in link to vanish for photo 1 only.
  write(UpdateImageOperation(ImageBase(42ULL), {}, {{"Whole", {1, 0}}}, {}, {{0, whole}}, {}, {},
                             {}, {"Tagger"}, {}, false, {}, {}));
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM annotation_relations WHERE image_id = 1 AND "
                       "plugin_id = 3"),
            "0");
  EXPECT_EQ(db().value("SELECT COUNT(*) FROM images_plugins_relations WHERE image_id = 1 AND "
                       "plugin_id = 3"),
            "0");
  EXPECT_EQ(photoRows(2), otherPhoto_);
  // The composer refuses a plug-in name holding a quote while composing, before any transaction
  // starts.
  expectInvalidArgument(
      [&] {
        compose(UpdateImageOperation(ImageBase(42ULL), {}, {}, {}, {}, {}, {}, {}, {"Tag'ger"}, {},
                                     false, {}, {}));
      },
      "QueryComposer: name not allowed in SQL: Tag'ger");
}

TEST_F(ImageUpdateCompositionTest, StatusErrorRecordsAndThumbnails) {
  // Custom id 43 selects photo 2 and the URI selects photo 1. The statuses read back as 0 and 2 in
  // id order.
  write(SetAnalysisStatusOperation(ImageBase(43ULL),
                                   utility::ANALYSIS_STATUS_ANALYZED_BEFORE_STATUS));
  write(SetAnalysisStatusOperation(ImageBase(std::string("file:///a.jpg")),
                                   utility::ANALYSIS_STATUS_NOT_ANALYZED));
  EXPECT_EQ(db().rows("SELECT analysis_status FROM images ORDER BY id"), (Rows{"0", "2"}));

  // A second error record for the same URI replaces the first: one row is left, with the later
  // code. An image with no custom id stores 0 here.
  write(AddErrorImageOperation(UnregisteredImage(std::string("file:///bad.jpg")),
                               IMAGE_ERROR_NOT_OPENABLE));
  write(AddErrorImageOperation(UnregisteredImage(std::string("file:///bad.jpg")),
                               IMAGE_ERROR_NOT_READABLE));
  EXPECT_EQ(db().rows("SELECT file_uri, custom_id, error_code FROM error_images"),
            Rows{"file:///bad.jpg|0|2"});

  // Photo 2's thumbnail is removed first, so that adding one is allowed.
  db().exec("DELETE FROM thumbnails WHERE image_id = 2");
  write(AddThumbnailOperation(2, {0x01, 0x00, 0xff}));
  EXPECT_EQ(db().value("SELECT hex(thumbnail_data) FROM thumbnails WHERE image_id = 2"), "0100FF");
  StatusResult again;
  // transaction_ is called directly so that the failure is reported in the StatusResult, which a
  // second thumbnail for the same photo must produce.
  transaction_(AddThumbnailOperation(2, {0x02}), again);
  EXPECT_FALSE(again.status()) << "one thumbnail per photo";
}

}  // namespace
}  // namespace qor::tessiv::testing
