// The user's annotation edits: adding, confirming, removing (with the
// detachment rule), renaming and deleting annotations, and removing faces.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AnnotationRules.hpp"
#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/requests/AddAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConfirmAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationRelationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveFaceRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RenameCustomAnnotationRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using engine::RegisteredImage;

// The status every successful add returns in these tests; confirming is expected to answer with
// the same status and text, as checked below.
Status const kAdded{0, "RequestHandler: AddTessivAnnotationRequest was successful"};

// One row of the detachment table: the taggers whose relation the user removes, the taggers that
// still hold the annotation afterwards, the annotation's text, and whether a detachment is
// expected to be recorded.
struct DetachmentCase {
  // Becomes the instantiated test's name suffix, so each row needs a distinct name of letters,
  // digits and underscores only.
  char const* name;
  std::set<std::string> removed;
  std::set<std::string> kept;
  // Texts starting with "__custom|" are the user's own texts, matching the prefix given to
  // CustomTaggers in the test below.
  char const* annotation;
  bool recorded;
};

// "Scene" and "Other" are automated taggers.
// clang-format off
std::vector<DetachmentCase> const kDetachmentCases = {
    {"AutomatedAlone",                 {"Scene"},              {},                     "dog",        true},
    {"AllAutomated",                   {"Scene", "Other"},     {},                     "dog",        true},
    {"AutomatedStillHolds",            {"Scene"},              {"Other"},              "dog",        false},
    {"CustomTaggerKeepsVocabulary",    {"Scene"},              {"CustomTagger"},       "dog",        false},
    {"CustomTaggerKeepsCustomText",    {"Scene"},              {"CustomTagger"},       "__custom|x", true},
    {"PersonTaggerKept",               {"Scene"},              {"CustomPersonTagger"}, "dog",        true},
    {"CustomTaggerOnVocabulary",       {"CustomTagger"},       {},                     "dog",        true},
    {"CustomTaggerOnCustomText",       {"CustomTagger"},       {},                     "__custom|x", false},
    {"PersonTaggerOnly",               {"CustomPersonTagger"}, {},                     "dog",        false},
    {"NothingRemoved",                 {},                     {"Scene"},              "dog",        false},
    {"NotHeldAtAll",                   {},                     {},                     "dog",        false},
};
// clang-format on

class DetachmentRuleTest : public ::testing::TestWithParam<DetachmentCase> {};

// The table expects a record only when the user's removal leaves no tagger that can still vouch
// for the annotation. For example, removing "Scene" while "Other" keeps "dog" records nothing,
// while removing "Scene" with only "CustomPersonTagger" left still records.
TEST_P(DetachmentRuleTest, RecordsOnlyTheUsersDecisionAgainstATagger) {
  // Holds the custom tagger's name, the person tagger's name and the prefix of custom texts, the
  // same names the table rows use.
  engine::CustomTaggers const custom{"CustomTagger", "CustomPersonTagger", "__custom|"};
  EXPECT_EQ(engine::_recordsDetachment(GetParam().removed, GetParam().kept, GetParam().annotation,
                                       custom),
            GetParam().recorded);
}

// Runs the test once per row, named after the row's name field, so a failure points straight at
// its case.
INSTANTIATE_TEST_SUITE_P(Table, DetachmentRuleTest, ::testing::ValuesIn(kDetachmentCases),
                         [](auto const& info) { return std::string(info.param.name); });

// Photo a (custom id 7) with "dog" by the automated tagger on the whole
// photo and a face; photo b with "dog" by the tagger and the custom tagger.
class AnnotationEditTest : public QueryTest {
 protected:
  // The base SetUp must run before start, and photos are stored only once the engine has started,
  // so every test begins with the two photos already registered.
  void SetUp() override {
    QueryTest::SetUp();
    start(querySettings());
    // Custom id 7 lets later tests address photo a as RegisteredImage(7ULL). Its face region
    // carries no tags, and its "dog" at 0.8 shows up as CoreTestTagger's.
    storePhoto(
        {"file:///a.jpg", 7, {{wholeImageRegion(), {tag("dog", 0.8F)}}, {face}}, allPlugins()});
    // Without a custom id, b can only be addressed by URI. Here "dog" is held by two taggers,
    // which is the case the removal test depends on.
    storePhoto({"file:///b.jpg",
                std::nullopt,
                {{wholeImageRegion(), {tag("dog", 0.6F), tag("dog", 1.0F, "CustomTagger")}}},
                allPlugins()});
  }

  // "annotation|tagger|confidence" of every relation of the photo, sorted.
  std::vector<std::string> relationsOf(std::string const& uri) const {
    // Joins each relation to its annotation text, tagger name and photo URI. The row helper yields
    // the three columns joined by "|", for example "dog|CoreTestTagger|0.8".
    auto out = rows(
        "SELECT annotation, plugin_name, confidence FROM annotation_relations JOIN annotations "
        "ON annotations.id = annotation_id JOIN plugins ON plugins.id = plugin_id JOIN images ON "
        "images.id = image_id WHERE file_uri = '" +
        uri + "'");
    // Sorting makes the comparison independent of the order in which the database returns rows.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string count(std::string const& table) const {
    return value("SELECT count(*) FROM " + table);
  }
  // Ordered by URI, then annotation, so the expected vector is deterministic.
  std::vector<std::string> detachments() const {
    return rows(
        "SELECT file_uri, annotation FROM images_annotations_detachments JOIN images ON images.id "
        "= image_id JOIN annotations ON annotations.id = annotation_id ORDER BY 1, 2");
  }

  RegisteredImage const a{std::string("file:///a.jpg")};
  RegisteredImage const b{std::string("file:///b.jpg")};
  // Built when the fixture is constructed, before SetUp, so SetUp stores this very region and
  // tests can then look up its stored id with idOf.
  SharedRegion const face = faceRegion(0, 0.2F, 0.2F, 0.3F);
};

// On a, "dog" keeps CoreTestTagger's 0.8 and only "__custom|trip" is new. On b, the same holds
// with trip new. That makes two attachments, and re-adding to a creates no relation, so the count
// stays 2.
TEST_F(AnnotationEditTest, AddingToWholePhotosWithCustomAndAutomatedTaggers) {
  AddAnnotationsRequest::Annotations const annotations = {{"__custom|trip", "CustomTagger"},
                                                          {"dog", "CoreTestTagger"}};
  EXPECT_EQ(statusOf(send(AddAnnotationsRequest({a, b}, annotations, "WholeImageSegmenter"))),
            kAdded);
  EXPECT_EQ(relationsOf("file:///a.jpg"),
            (std::vector<std::string>{"__custom|trip|CustomTagger|1.0", "dog|CoreTestTagger|0.8"}))
      << "dog was held already: its confidence stays";
  EXPECT_EQ(count("images_annotations_attachments"), "2") << "one per new relation";
  EXPECT_EQ(statusOf(send(AddAnnotationsRequest({a}, annotations, "WholeImageSegmenter"))), kAdded);
  EXPECT_EQ(count("images_annotations_attachments"), "2");
}

// The face is addressed through the photo's custom id and the region's stored id. The check reads
// the relation back by the face's region id, not by the photo.
TEST_F(AnnotationEditTest, AddingToFaceRegionsIsForThePersonTaggerOnly) {
  AddAnnotationsRequest::ImageRegions const regions = {{RegisteredImage(7ULL), idOf(face)}};
  EXPECT_EQ(
      statusOf(send(AddAnnotationsRequest(regions, {{"__custom|Ann", "CustomPersonTagger"}}))),
      kAdded);
  EXPECT_EQ(value("SELECT annotation FROM annotation_relations JOIN annotations ON annotations.id "
                  "= annotation_id WHERE region_id = " +
                  regionIdOf(face)),
            "__custom|Ann");
}

// Each request is refused with its status, and neither the annotation nor the relation count may
// change. The case listing a with an unregistered x shows that the valid photo a is not written
// either.
TEST_F(AnnotationEditTest, EveryRefusalComesBeforeAnyWrite) {
  using Annotations = AddAnnotationsRequest::Annotations;
  Annotations const custom = {{"__custom|x", "CustomTagger"}};
  Annotations const person = {{"__custom|x", "CustomPersonTagger"}};
  AddAnnotationsRequest::ImageRegions const onFace = {{a, idOf(face)}};
  // Mixes the face with the whole-photo region, so the person tagger is refused even though one
  // region alone would be allowed.
  AddAnnotationsRequest::ImageRegions const onWhole = {{a, idOf(face)},
                                                       {a, idOf(wholeImageRegion())}};
  struct Refusal {
    AddAnnotationsRequest request;
    Status status;
  };
  std::string const prefix = "RequestHandler: AddAnnotationsRequest: ";
  std::vector<Refusal> const refusals = {
      {{{a}, {{"x", "NoSuchTagger"}}, "WholeImageSegmenter"},
       {100, prefix + "Tagger unknown NoSuchTagger"}},
      {{{}, custom, "WholeImageSegmenter"},
       {100, prefix + "Either registered images and a segmeter or registered image regions must be "
                      "specified."}},
      {{{a}, custom, "NoSegmenter"}, {100, "RequestHandler: Unknown segmenter type: NoSegmenter"}},
      {{{a}, custom, "FaceRegionSegmenter"},
       {100, prefix + "Not allowed for specified segmenter. Use WholeImageSegmenter."}},
      {{{a}, person, "WholeImageSegmenter"},
       {100, prefix + "CustomPersonTagger not allowed without specifying image regions."}},
      {{onFace, custom},
       {100, prefix + "Specified tagger not supported if image regions are specified. Use "
                      "CustomPersonTagger."}},
      {{{a, RegisteredImage(std::string("file:///x.jpg"))}, custom, "WholeImageSegmenter"},
       {106, prefix + "image is not registered"}},
      {{AddAnnotationsRequest::ImageRegions{{a, 987654}}, person},
       {133, prefix + "image region is not registered"}},
      {{onWhole, person},
       {100, prefix + "Tagger not allowed for specified image regions: CustomPersonTagger"}},
  };
  // Both counts are joined into one string, so a single comparison catches a write to either
  // table.
  std::string const before = count("annotations") + "/" + count("annotation_relations");
  for (Refusal const& refusal : refusals) {
    EXPECT_EQ(statusOf(send(refusal.request)), refusal.status);
    // Streaming the status text names which refusal changed the tables.
    EXPECT_EQ(count("annotations") + "/" + count("annotation_relations"), before)
        << refusal.status.second;
  }
}

// On a, the automated "dog" at 0.8 becomes a single CustomTagger relation at 1.0.
TEST_F(AnnotationEditTest, ConfirmingMovesAnnotationsToTheCustomTagger) {
  EXPECT_EQ(statusOf(send(ConfirmAnnotationsRequest({a}, {"dog"}, "WholeImageSegmenter"))), kAdded);
  EXPECT_EQ(relationsOf("file:///a.jpg"), std::vector<std::string>{"dog|CustomTagger|1.0"});
  // An unknown text fails after the texts listed before it were confirmed.
  EXPECT_EQ(statusOf(send(ConfirmAnnotationsRequest({b}, {"dog", "zebra"}, "WholeImageSegmenter"))),
            (Status{134, "RequestHandler: ConfirmAnnotationsRequest: Annotation unknown: zebra"}));
  // "dog" was confirmed before "zebra" failed with 134, so b is left with one relation: the
  // CustomTagger relation at 1.0.
  EXPECT_EQ(relationsOf("file:///b.jpg"), std::vector<std::string>{"dog|CustomTagger|1.0"});
  EXPECT_EQ(statusOf(send(ConfirmAnnotationsRequest({a}, {"dog"}, ""))),
            (Status{100,
                    "RequestHandler: ConfirmAnnotationsRequest: Registered images and a "
                    "segmeter must be specified."}));
  EXPECT_EQ(statusOf(send(ConfirmAnnotationsRequest({a}, {"dog"}, "FaceRegionSegmenter"))),
            (Status{100,
                    "RequestHandler: ConfirmAnnotationsRequest: Not allowed for specified "
                    "segmenter. Use WholeImageSegmenter."}));
  // An unknown custom id fails with 106, and this message carries no RequestHandler prefix.
  EXPECT_EQ(statusOf(send(ConfirmAnnotationsRequest({RegisteredImage(8ULL)}, {"dog"},
                                                    "WholeImageSegmenter"))),
            (Status{106, "Image is not registered: 8"}));
}

// A region-addressed removal is refused for any tagger but the person tagger. Removing
// CoreTestTagger's "dog" records a detachment on a only, where no other tagger held it.
TEST_F(AnnotationEditTest, RemovingRecordsTheUsersDecisionsOnly) {
  EXPECT_EQ(statusOf(send(RemoveAnnotationRelationsRequest(
                RemoveAnnotationRelationsRequest::ImageRegions{{a, idOf(face)}}, {"dog"},
                {"CustomTagger"}))),
            (Status{100,
                    "RequestHandler: RemoveAnnotationRelationsRequest: Image regions allowed "
                    "for CustomPersonTagger only"}));
  // The success text has no RequestHandler prefix, unlike the add status.
  Status const removed{0, "RemoveAnnotationRelationsRequest was successful"};
  EXPECT_EQ(statusOf(send(RemoveAnnotationRelationsRequest({a, b}, {"dog"}, {"CoreTestTagger"}))),
            removed);
  EXPECT_EQ(detachments(), std::vector<std::string>{"file:///a.jpg|dog"})
      << "on b the custom tagger still holds it";
  EXPECT_EQ(relationsOf("file:///b.jpg"), std::vector<std::string>{"dog|CustomTagger|1.0"});
}

// Renaming "__custom|A" also renames its child "__custom|A|b" but leaves "__custom|Ab", so only
// texts followed by "|" count as children.
TEST_F(AnnotationEditTest, RenamingCustomAnnotationsWithTheirChildren) {
  AddAnnotationsRequest::Annotations const custom = {{"__custom|A", "CustomTagger"},
                                                     {"__custom|A|b", "CustomTagger"},
                                                     {"__custom|Ab", "CustomTagger"}};
  ASSERT_EQ(statusOf(send(AddAnnotationsRequest({a}, custom, "WholeImageSegmenter"))), kAdded);
  EXPECT_EQ(statusOf(send(RenameCustomAnnotationRequest("__custom|A", "__custom|Z"))),
            (Status{0, "RenameCustomAnnotationRequest was successful"}));
  EXPECT_EQ(rows("SELECT annotation FROM annotations WHERE annotation LIKE '__custom%' ORDER BY 1"),
            (std::vector<std::string>{"__custom|Ab", "__custom|Z", "__custom|Z|b"}));
  EXPECT_EQ(statusOf(send(RenameCustomAnnotationRequest("dog", "hound"))),
            (Status{100,
                    "RequestHandler: RenameCustomAnnotationRequest: annotation is assigned by "
                    "another tagger (non custom). Renaming is not implemented for those."}));
}

// The unknown "never-seen" does not make the request fail. Since every fixture relation is a "dog"
// relation, none remain afterwards.
TEST_F(AnnotationEditTest, DeletingAnnotationsEverywhere) {
  EXPECT_EQ(statusOf(send(RemoveAnnotationsRequest({"dog", "never-seen"}))),
            (Status{0, "RemoveAnnotationsRequest was successful"}));
  EXPECT_EQ(count("annotation_relations"), "0");
  EXPECT_EQ(value("SELECT count(*) FROM annotations WHERE annotation = 'dog'"), "0");
}

// b has no face, so the request is refused before its region id is even checked.
TEST_F(AnnotationEditTest, RemovingFacesRecordsThemAsRemoved) {
  EXPECT_EQ(statusOf(send(RemoveFaceRegionsRequest(b, {1}))),
            (Status{100,
                    "RequestHandler: RemoveFaceRegionsRequest: Only face regions can be "
                    "removed. Image does not contain any face regions: \"file:///b.jpg\""}));
  RegisteredImage const byId(7ULL);
  std::string const whole = regionIdOf(wholeImageRegion());
  // regionIdOf returns text, so stoull converts it to the numeric id the request takes. Listing
  // the whole-photo region next to the face refuses the request and names that region.
  EXPECT_EQ(statusOf(send(RemoveFaceRegionsRequest(byId, {idOf(face), std::stoull(whole)}))),
            (Status{100, "RequestHandler: RemoveFaceRegionsRequest: RegionId " + whole +
                             " is not a face region in image 7"}));
  EXPECT_EQ(statusOf(send(RemoveFaceRegionsRequest(byId, {idOf(face)}))),
            (Status{0, "RemoveFaceRegionsRequest was successful"}));
  EXPECT_EQ(value("SELECT count(*) FROM region_relations WHERE region_id = " + regionIdOf(face)),
            "0");
  // The detachment keeps the face's region type and the segmenter that found it.
  EXPECT_EQ(value("SELECT region_type || '|' || plugin_name FROM regions_detachments JOIN plugins "
                  "ON plugins.id = plugin_id"),
            "4|FaceRegionSegmenter");
}

}  // namespace
}  // namespace qor::tessiv::testing
