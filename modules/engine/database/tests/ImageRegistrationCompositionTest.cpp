// Registration and completion of photos, run end to end on a database made by
// sqliteCreate: the rows each photo leaves, how regions are shared, how
// completion yields to the user's own annotation decisions, and that a
// refused composition writes nothing.

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/AddImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/CompleteImageOperation.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/testing/CommaLocale.hpp"

namespace qor::tessiv::engine::database {
namespace {

using namespace operations;
using qor::tessiv::testing::expectInvalidArgument;
using qor::tessiv::testing::hexOf;

// The plug-in versions every registration below declares. Each name matches a row that SetUp
// inserts. SceneTagger is declared at 2.0 while SetUp also stores a 1.0 row, so the relation check
// further down shows that the version picks the row.
PluginVersionList const kPlugins = {{"FaceSegmenter", {1, 0}},
                                    {"FaceExtractor", {1, 0}},
                                    {"FaceMapper", {1, 0}},
                                    {"SceneTagger", {2, 0}},
                                    {"WholeImage", {1, 0}}};

// Builds a FaceSegmenter region of type 4 carrying three results: one three-value descriptor, one
// descriptor with no values and one two-byte bitcode. The registration test expects a single
// descriptor row, so the empty result adds no row.
RegionFeatures face(std::string const& data, int localIndex = 0) {
  RegionFeatures region("FaceSegmenter", 4, localIndex, data);
  region.addFeatureResult(FeatureResult("FaceExtractor", {1.0F, -2.5F, 0.25F}));
  region.addFeatureResult(FeatureResult("FaceExtractor", {}));  // writes nothing
  // The bitcode name plus the "_bitcodes" suffix is the table SetUp creates. The bytes 0x01 and
  // 0xff read back as the hex text "01FF".
  region.addBitcodeFeatureResult(
      BitcodeFeatureResult("FaceMapper_FaceExtractor_C8Q2", {'\x01', '\xff'}));
  return region;
}

// Wraps a URI in an UnregisteredImage and optionally gives it custom id 42. It uses the three
// bytes 'J','P','G' as the thumbnail, which reads back as hex "4A5047". Every photo also gets a
// type-1 "whole" region from WholeImage, so each one stores that region next to any regions passed
// in.
AddImageOperation addImage(std::string const& uri, RegionFeaturesMap const& regions,
                           TaggingResultMap const& tags, bool withId = true) {
  UnregisteredImage image(uri);
  if (withId) image.setCustomId(42);
  return AddImageOperation(image, {'J', 'P', 'G'}, kPlugins, tags, regions,
                           {RegionInfo("WholeImage", 1, 0, "whole")},
                           utility::ANALYSIS_STATUS_ANALYZED);
}

class ImageRegistrationCompositionTest : public qor::tessiv::testing::SqlCompositionTest {
 protected:
  // Gives the composed statements the plug-in rows and the descriptor and bitcode tables that
  // face() regions write into.
  void SetUp() override {
    SqlCompositionTest::SetUp();
    // In the new plugins table these six rows get ids 1 to 6 in order, so SceneTagger 2.0 is id 4.
    // The completion test inserts an attachment with that id directly.
    exec(
        "INSERT INTO plugins (plugin_name, major_version, minor_version) VALUES "
        "('FaceSegmenter', 1, 0), ('FaceExtractor', 1, 0), ('FaceMapper', 1, 0), "
        "('SceneTagger', 2, 0), ('SceneTagger', 1, 0), ('WholeImage', 1, 0);");
    exec(utility::getQueryCreateDescriptorTable("FaceExtractor_descriptors", ""));
    exec(utility::getQueryCreateBitcodeTable("FaceMapper_FaceExtractor_C8Q2_bitcodes", ""));
  }
};

// Of these error records, a.jpg matches the new photo by URI and old.jpg matches it by custom id
// 42, while b.jpg matches neither. The last check expects only b.jpg to remain.
TEST_F(ImageRegistrationCompositionTest, RegistrationWritesEveryRowOfThePhoto) {
  exec(
      "INSERT INTO error_images (file_uri, custom_id, error_code) VALUES "
      "('file:///a.jpg', NULL, 3), ('file:///old.jpg', 42, 3), ('file:///b.jpg', 7, 3);");
  // Tags are keyed by region: 10001 names the face region, while 99 names no region in the map.
  // The annotations check lists only the two 10001 tags, so "lost" is dropped. The text with a
  // semicolon and quotes checks that tag text is stored exactly.
  write(addImage("file:///a.jpg", {{10001, face("face-1")}},
                 {{10001,
                   {TaggingResult("dog", 0.5F, "SceneTagger"),
                    TaggingResult("rock;roll 'n' blues", 0.123456789F, "SceneTagger")}},
                  {99, {TaggingResult("lost", 0.9F, "SceneTagger")}}}));

  // The first photo gets id 1. ANALYSIS_STATUS_ANALYZED reads back as 1, and custom id 42 comes
  // from addImage.
  EXPECT_EQ(rows("SELECT id, file_uri, custom_id, analysis_status FROM images"),
            std::vector<std::string>{"1|file:///a.jpg|42|1"});
  EXPECT_EQ(rows("SELECT plugin_name, major_version FROM images_plugins_relations JOIN plugins "
                 "ON plugins.id = plugin_id WHERE image_id = 1 ORDER BY plugin_name"),
            (std::vector<std::string>{"FaceExtractor|1", "FaceMapper|1", "FaceSegmenter|1",
                                      "SceneTagger|2", "WholeImage|1"}));
  // Both regions have region number 0: the face uses face()'s default localIndex and the whole
  // region uses the index given in addImage. Their types 4 and 1 are the constructor arguments.
  EXPECT_EQ(rows("SELECT region_number, region_data, region_type, plugin_name FROM regions "
                 "JOIN region_relations ON region_id = regions.id JOIN plugins ON plugins.id = "
                 "plugin_id ORDER BY region_data"),
            (std::vector<std::string>{"0|face-1|4|FaceSegmenter", "0|whole|1|WholeImage"}));
  // hexOf gives the bytes expected for the three floats. A second row would mean the empty result
  // had been written.
  EXPECT_EQ(rows("SELECT hex(feature_data) FROM FaceExtractor_descriptors"),
            std::vector<std::string>{hexOf({1.0F, -2.5F, 0.25F})});
  EXPECT_EQ(rows("SELECT hex(bitcode_data) FROM FaceMapper_FaceExtractor_C8Q2_bitcodes"),
            std::vector<std::string>{"01FF"});
  // The long confidence 0.123456789 is compared at six significant digits, as 0.123457. Both tags
  // link to SceneTagger 2, not to the 1.0 row.
  EXPECT_EQ(rows("SELECT annotation, confidence, plugin_name, major_version FROM "
                 "annotation_relations JOIN annotations ON annotations.id = annotation_id JOIN "
                 "plugins ON plugins.id = plugin_id ORDER BY annotation"),
            (std::vector<std::string>{"dog|0.5|SceneTagger|2",
                                      "rock;roll 'n' blues|0.123457|SceneTagger|2"}));
  // One relation per new annotation, "dog" and the long text, both to the tagger.
  EXPECT_EQ(value("SELECT count(*) FROM annotations_plugins_relations"), "2");
  EXPECT_EQ(value("SELECT hex(thumbnail_data) FROM thumbnails WHERE image_id = 1"), "4A5047");
  EXPECT_EQ(rows("SELECT file_uri FROM error_images"), std::vector<std::string>{"file:///b.jpg"});
}

// Confidences were written into the statements as text, so a NaN became
// "-nan", which SQLite read as a column name, and the photo's whole
// registration failed. They are bound as numbers; one that is not a finite
// number is refused before anything is written.
TEST_F(ImageRegistrationCompositionTest, ConfidencesAreBoundAndMustBeFinite) {
  // Builds a one-tag registration whose only varying input is the confidence, so every bad case
  // differs from the good one in that value alone.
  auto const tagged = [](float confidence) {
    return addImage("file:///a.jpg", {{1, face("r")}},
                    {{1, {TaggingResult("dog", confidence, "SceneTagger")}}});
  };
  // std::get<0> is each statement's SQL text. The digits of the confidence must appear in none of
  // them, so the value travels only as a parameter.
  for (auto const& query : compose(tagged(0.123456789F)).queries) {
    EXPECT_EQ(std::get<0>(query).find("0.123"), std::string::npos) << std::get<0>(query);
  }
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const inf = std::numeric_limits<float>::infinity();
  // Pairs each non-finite value with the text the error must end with. Negating a NaN keeps its
  // sign in that text, "-nan".
  struct BadCase {
    float confidence;
    std::string text;
  };
  for (BadCase const& c :
       {BadCase{nan, "nan"}, BadCase{-nan, "-nan"}, BadCase{inf, "inf"}, BadCase{-inf, "-inf"}}) {
    // expectInvalidArgument runs the lambda and checks that the expected message is thrown. Every
    // case is refused before any row is written.
    expectInvalidArgument([&] { run(tagged(c.confidence)); },
                          "QueryComposer: confidence is not a finite number: " + c.text);
  }
  // None of the four refused runs left a photo.
  EXPECT_EQ(value("SELECT count(*) FROM images"), "0");
  write(tagged(0.123456789F));
  // typeof shows the confidence stored as a real, not as text.
  EXPECT_EQ(value("SELECT typeof(confidence) || ' ' || confidence FROM annotation_relations"),
            "real 0.123457");
}

// With no thumbnail, plug-ins, tags, regions or extra regions, the composer emits exactly four
// statements.
TEST_F(ImageRegistrationCompositionTest, MinimalRegistrationIsFourStatements) {
  UnregisteredImage image("file:///plain.jpg");
  AddImageOperation const operation(image, {}, {}, {}, {}, {},
                                    utility::ANALYSIS_STATUS_NOT_ANALYZED);
  EXPECT_EQ(compose(operation).queries.size(), 4u);
  // The plain.jpg record matches only by URI, because the photo has no custom id. The registration
  // still removes it and leaves other.jpg.
  exec(
      "INSERT INTO error_images (file_uri, custom_id, error_code) VALUES "
      "('file:///plain.jpg', NULL, 1), ('file:///other.jpg', NULL, 1);");
  write(operation);
  EXPECT_EQ(rows("SELECT file_uri, custom_id, analysis_status FROM images"),
            std::vector<std::string>{"file:///plain.jpg|NULL|0"});
  // Empty thumbnail bytes add no thumbnail row.
  EXPECT_EQ(value("SELECT count(*) FROM thumbnails"), "0");
  EXPECT_EQ(rows("SELECT file_uri FROM error_images"),
            std::vector<std::string>{"file:///other.jpg"});
}

TEST_F(ImageRegistrationCompositionTest, SameRegionOfTwoPhotosSharesOneRegionsRow) {
  // Neither photo gets custom id 42, so the two differ only by URI.
  write(addImage("file:///a.jpg", {{1, face("shared")}}, {}, false));
  write(addImage("file:///b.jpg", {{1, face("shared")}}, {}, false));
  // The same region data from two photos reuses one regions row. Both relations below point at
  // region id 1, while descriptors stay one per photo, which gives a count of 2.
  EXPECT_EQ(value("SELECT count(*) FROM regions WHERE region_data = 'shared'"), "1");
  EXPECT_EQ(rows("SELECT image_id, region_id FROM region_relations JOIN regions ON regions.id = "
                 "region_id WHERE region_data = 'shared' ORDER BY image_id"),
            (std::vector<std::string>{"1|1", "2|1"}));
  EXPECT_EQ(value("SELECT count(*) FROM FaceExtractor_descriptors"), "2");
}

// Region texts once went into the statements between quotes: a text holding
// a quote broke the statement, and a crafted one could have changed it.
TEST_F(ImageRegistrationCompositionTest, RegionTextIsStoredAsGiven) {
  // A region text holding a quote, a statement separator and a comment marker.
  std::string const text = "r'); DROP TABLE images; --";
  write(addImage("file:///a.jpg", {{1, face(text)}}, {}, false));
  // The text comes back unchanged, ahead of the "whole" region inserted after it. The images count
  // shows the table survived.
  EXPECT_EQ(rows("SELECT region_data FROM regions ORDER BY id"),
            (std::vector<std::string>{text, "whole"}));
  EXPECT_EQ(value("SELECT count(*) FROM images"), "1");
}

TEST_F(ImageRegistrationCompositionTest, RefusedCompositionWritesNothing) {
  // One refused registration: its regions, tags, extra region infos and the exact message
  // expected.
  struct Case {
    RegionFeaturesMap regions;
    TaggingResultMap tags;
    std::vector<RegionInfo> extra;
    std::string text;
  };
  // A region whose descriptor name is not an allowed SQL name. The composer must refuse that name
  // before using it in any table name.
  RegionFeatures badFeature("FaceSegmenter", 4, 0, "r");
  badFeature.addFeatureResult(FeatureResult("x_descriptors; DROP TABLE images; --", {1.0F}));
  // The first case puts a valid tag on region 1 ahead of the bad "Nobody" tag on region 2, so the
  // refusal comes after good input. The other three name an unknown segmenter, an unknown
  // whole-image segmenter and a bad descriptor name.
  std::vector<Case> const cases = {
      {{{1, face("a")}, {2, face("b", 1)}},
       {{1, {TaggingResult("dog", 0.5F, "SceneTagger")}},
        {2, {TaggingResult("cat", 0.5F, "SceneTagger"), TaggingResult("x", 0.5F, "Nobody")}}},
       {},
       "QueryComposer _createAddUpdateOrCompleteImageQueries: taggingResult.tagger unknown: "
       "Nobody"},
      {{{1, RegionFeatures("Unknown", 1, 0, "r")}},
       {},
       {},
       "QueryComposer _createAddUpdateOrCompleteImageQueries: regionFeatures.segmenterType() "
       "unknown: Unknown"},
      {{},
       {},
       {RegionInfo("Elsewhere", 1, 0, "r")},
       "QueryComposer _createAddUpdateOrCompleteImageQueries: regionInfo.segmenterType() "
       "unknown: Elsewhere"},
      {{{1, badFeature}},
       {},
       {},
       "QueryComposer: name not allowed in SQL: x_descriptors; DROP TABLE images; --"},
  };
  for (Case const& c : cases) {
    UnregisteredImage image("file:///a.jpg");
    AddImageOperation const operation(image, {}, kPlugins, c.tags, c.regions, c.extra,
                                      utility::ANALYSIS_STATUS_ANALYZED);
    // Each case must throw its own message. The counts at the end show that none of them wrote a
    // row.
    expectInvalidArgument([&] { run(operation); }, c.text);
  }
  // A plug-in name holding a quote is refused on its own, with no regions or tags at all.
  expectInvalidArgument(
      [&] {
        UnregisteredImage image("file:///a.jpg");
        run(AddImageOperation(image, {}, {{"Bad'Name", {1, 0}}}, {}, {}, {},
                              utility::ANALYSIS_STATUS_ANALYZED));
      },
      "QueryComposer: name not allowed in SQL: Bad'Name");
  EXPECT_EQ(value("SELECT count(*) FROM images"), "0");
  EXPECT_EQ(value("SELECT count(*) FROM annotations"), "0");
}

TEST_F(ImageRegistrationCompositionTest, CompletionRespectsTheUsersAnnotationDecisions) {
  // The face region r1 is inserted before "whole", so it becomes region id 1.
  write(addImage("file:///a.jpg", {{1, face("r1")}}, {}, false));
  // This resets the photo to not analysed and stores annotation 1, "attached", and annotation 2,
  // "detached". It attaches annotation 1 to region 1 under plug-in 4 (SceneTagger 2.0) and
  // detaches annotation 2 from the photo.
  exec(
      "UPDATE images SET analysis_status = 0;"
      "INSERT INTO annotations (annotation) VALUES ('attached'), ('detached');"
      "INSERT INTO images_annotations_attachments (image_id, region_id, annotation_id, "
      "plugin_id) VALUES (1, 1, 1, 4);"
      "INSERT INTO images_annotations_detachments (image_id, annotation_id) VALUES (1, 2);");
  // The same segmenter, type and data as the stored face, so completion maps it onto region id 1.
  RegionFeatures region("FaceSegmenter", 4, 0, "r1");
  CompleteImageOperation const empty(RegisteredImage("file:///a.jpg"), {}, {}, {});
  // The id lookup, its check that the photo is stored, and the status.
  EXPECT_EQ(compose(empty).queries.size(), 6u);
  // Three tags on region key 5. "attached" is skipped because the user attached it already, and
  // "detached" is skipped because the user removed it, so only "fresh" becomes a relation.
  write(CompleteImageOperation(RegisteredImage("file:///a.jpg"),
                               {{"FaceSegmenter", {1, 0}}, {"SceneTagger", {2, 0}}},
                               {{5,
                                 {TaggingResult("attached", 0.7F, "SceneTagger"),
                                  TaggingResult("detached", 0.7F, "SceneTagger"),
                                  TaggingResult("fresh", 0.25F, "SceneTagger")}}},
                               {{5, region}}));
  // Completion sets the status back to analysed (1).
  EXPECT_EQ(value("SELECT analysis_status FROM images"), "1");
  EXPECT_EQ(rows("SELECT annotation, region_id, confidence FROM annotation_relations JOIN "
                 "annotations ON annotations.id = annotation_id"),
            std::vector<std::string>{"fresh|1|0.25"});
  // "fresh" adds the third annotation, while the two names the user decided on are not stored
  // again.
  EXPECT_EQ(value("SELECT count(*) FROM annotations"), "3");
}

TEST_F(ImageRegistrationCompositionTest, ConfidencesKeepTheirPointUnderACommaLocale) {
  StatusResult result;
  {
    // The comma locale holds only inside this block. The result is kept outside so that the checks
    // run under the usual locale.
    qor::testing::ScopedNumericLocale const comma(qor::testing::NumericLocale::comma);
    result = run(addImage("file:///a.jpg", {{1, face("r")}},
                          {{1,
                            {TaggingResult("half", 0.5F, "SceneTagger"),
                             TaggingResult("tiny", 0.00001F, "SceneTagger")}}}));
  }
  // description() gives the reason if the registration failed under the comma locale.
  ASSERT_TRUE(result.status()) << result.description();
  // Both values read back with a decimal point, 0.5 and 1.0e-05, so neither was formatted through
  // the locale.
  EXPECT_EQ(rows("SELECT annotation, confidence FROM annotation_relations JOIN annotations ON "
                 "annotations.id = annotation_id ORDER BY annotation"),
            (std::vector<std::string>{"half|0.5", "tiny|1.0e-05"}));
}

}  // namespace
}  // namespace qor::tessiv::engine::database
