// Recommended tags in the four modes, on photos stored through the engine's
// operations and files written by the test.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/tessiv/engine/messages/replies/RecommendedTagsReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using engine::ExampleImageList;
using engine::RecommendedTagsMode;
using engine::RegisteredImage;
using engine::UnregisteredImage;

// All 64 bits set: the region id a reply carries for a region it has no stored id for; tagsOf()
// prints it as "new".
constexpr unsigned long long kNew = ~0ULL;

// Tagger A tags every whole-photo region "sharp" (0.75); tagger B looks at
// the faces (one, at (0.1, 0.1)) and finds nothing.
class RecommendedTagsTest : public QueryTest {
 protected:
  EngineSettings tagSettings() const {
    EngineSettings s = querySettings();
    // Assignment replaces the whole parameter map taken from querySettings(); only these three
    // plug-ins get parameters.
    s.pluginParameters = {
        {"CoreTestRegionTaggerA", {{"SEGMENTERS", "WholeImageSegmenter"}, {"TAGS", "sharp:0.75"}}},
        {"CoreTestRegionTaggerB", {{"SEGMENTERS", "FaceRegionSegmenter"}}},
        {"FaceRegionSegmenter", {{"FACES", "4 0.1 0.1 0.3 0.3"}}}};
    return s;
  }
  // Starts with the tag settings changed by `change`.
  template <class Change>
  void startWith(Change const& change) {
    // Each call starts from a fresh tagSettings(), so changes from an earlier startWith() in the
    // same test do not carry over, as RefusedRequests relies on.
    EngineSettings s = tagSettings();
    change(s);
    start(s);
  }

  // Registered URIs are added before unregistered ones, so reply index 0 is the first registered
  // photo when there is one. With an empty tagger list, the replies in these tests hold entries
  // for both region taggers.
  static std::unique_ptr<GetRecommendedTagsRequest> request(
      std::vector<std::string> const& registered, std::vector<std::string> const& unregistered,
      RecommendedTagsMode mode, std::vector<std::string> taggers = {}) {
    ExampleImageList images;
    for (auto const& uri : registered) images.addRegisteredImage(RegisteredImage(uri));
    for (auto const& uri : unregistered) images.addUnregisteredImage(UnregisteredImage(uri));
    auto made = std::make_unique<GetRecommendedTagsRequest>(std::move(images), mode);
    made->setTaggerTypes(std::move(taggers));
    return made;
  }
  // tagger -> "<segmenter>#<region id or new>:<annotation>@<confidence>,..." of
  // one photo of a reply.
  static std::map<std::string, std::string> tagsOf(Reply const& reply, std::size_t photo = 0) {
    std::map<std::string, std::string> out;
    // at() throws if the reply holds fewer photos than `photo` + 1.
    auto const& assignment = as<RecommendedTagsReply>(reply).recommendedTags().at(photo);
    for (auto const& [tagger, entries] : assignment.taggerResults) {
      // operator[] creates the entry even when the tagger has no results, which is how a tagger
      // that ran but found nothing shows up as "".
      std::string& text = out[tagger];
      for (auto const& entry : entries) {
        text += entry.segmenterType + "#" +
                (entry.regionId == kNew ? std::string("new") : std::to_string(entry.regionId));
        for (auto const& result : entry.taggingResults) {
          text += ":" + result.annotation + "@" + independent::fixedText(result.confidence, 2);
        }
        text += ",";
      }
    }
    return out;
  }
  std::vector<std::string> pluginsOf(std::string const& uri) const {
    // ORDER BY 1 sorts by plug-in name, so the expected lists below are alphabetical whatever
    // order the links were stored in.
    return rows(
        "SELECT plugin_name FROM images_plugins_relations JOIN plugins ON plugins.id = plugin_id "
        "JOIN images ON images.id = image_id WHERE file_uri = '" +
        uri + "' ORDER BY 1");
  }

  // Written when each test's fixture is built; it holds the file URI, not a plain path.
  std::string const photo = writePhoto(folder.file("photo.jpg"));
};

TEST_F(RecommendedTagsTest, ReadAnswersStoredTagsAndProcessedTaggersOnly) {
  start(tagSettings());
  PluginVersionList plugins = allPlugins();
  // Giving both region taggers a version row marks the photo as processed by them, so a later READ
  // answers from storage.
  plugins.push_back({"CoreTestRegionTaggerA", {7, 1}});
  plugins.push_back({"CoreTestRegionTaggerB", {8, 2}});
  // The file gone.jpg is never written, so any answer must come from stored data.
  storePhoto({"file:///gone.jpg",
              std::nullopt,
              {{wholeImageRegion(), {tag("sharp", 0.5F, "CoreTestRegionTaggerA")}}},
              plugins});
  std::string const whole = regionIdOf(wholeImageRegion());
  Reply const reply =
      send(*request({"file:///gone.jpg"}, {}, RecommendedTagsMode::READ,
                    {"CoreTestRegionTaggerA", "CoreTestRegionTaggerB", "FullSizeTagger"}));
  // FullSizeTagger has no key at all, since nothing about it was stored for this photo.
  EXPECT_EQ(tagsOf(reply),
            (std::map<std::string, std::string>{
                {"CoreTestRegionTaggerA", "WholeImageSegmenter#" + whole + ":sharp@0.50,"},
                {"CoreTestRegionTaggerB", ""}}))
      << "B processed it without tags; the full-size run was never stored";
  // Everything stored: mode 2 answers the same without reading the file.
  Reply const again =
      send(*request({"file:///gone.jpg"}, {}, RecommendedTagsMode::READ_OR_CALCULATE_AND_STORE,
                    {"CoreTestRegionTaggerA", "CoreTestRegionTaggerB"}));
  EXPECT_EQ(tagsOf(again), tagsOf(reply));
}

TEST_F(RecommendedTagsTest, CalculatingStoresAndReusesStoredRegions) {
  start(tagSettings());
  // Only the whole-photo region and allPlugins() are stored, so neither region tagger has
  // processed the photo yet.
  storePhoto({photo, std::nullopt, {{wholeImageRegion()}}, allPlugins()});
  std::string const whole = regionIdOf(wholeImageRegion());
  Reply const computed = send(*request({photo}, {}, RecommendedTagsMode::CALCULATE_AND_STORE));
  EXPECT_EQ(tagsOf(computed),
            (std::map<std::string, std::string>{
                {"CoreTestRegionTaggerA", "WholeImageSegmenter#" + whole + ":sharp@0.75,"},
                {"CoreTestRegionTaggerB", ""}}))
      << "the stored whole-photo region is reused with its id";
  // The run linked both region taggers to the photo next to the plug-ins stored beforehand.
  EXPECT_EQ(
      pluginsOf(photo),
      (std::vector<std::string>{"CoreTestRegionTaggerA", "CoreTestRegionTaggerB", "CoreTestTagger",
                                "CustomPersonTagger", "CustomTagger", "FaceIdentityExtractor",
                                "FaceRegionSegmenter", "WholeImageSegmenter"}));
  std::filesystem::remove(photo.substr(7));
  // The file is gone, so a matching answer proves the tags came from storage.
  Reply const read = send(*request({photo}, {}, RecommendedTagsMode::READ_OR_CALCULATE_AND_STORE));
  EXPECT_EQ(tagsOf(read), tagsOf(computed)) << "read back, the file is not needed";
}

TEST_F(RecommendedTagsTest, NewRegionsCarryAllBitsSetAlsoOnceStored) {
  startWith([](EngineSettings& s) {
    // Gives tagger B a tag, so the one configured face yields an entry.
    s.pluginParameters["CoreTestRegionTaggerB"]["TAGS"] = "smile:0.25";
  });
  storePhoto({photo, std::nullopt, {{wholeImageRegion()}}, {{"WholeImageSegmenter", {1, 0}}}});
  Reply const computed = send(
      *request({photo}, {}, RecommendedTagsMode::CALCULATE_AND_STORE, {"CoreTestRegionTaggerB"}));
  // The face region was computed during this request, and even though it is stored, the reply
  // still gives it the all-bits id.
  EXPECT_EQ(tagsOf(computed).at("CoreTestRegionTaggerB"), "FaceRegionSegmenter#new:smile@0.25,");
  // Reads the stored id of the face region through the annotation relation that "smile" was given.
  std::string const face = value(
      "SELECT region_id FROM annotation_relations JOIN annotations ON annotations.id = "
      "annotation_id WHERE annotation = 'smile'");
  Reply const read =
      send(*request({photo}, {}, RecommendedTagsMode::READ, {"CoreTestRegionTaggerB"}));
  // Read back, the same face carries its stored id instead of "new".
  EXPECT_EQ(tagsOf(read).at("CoreTestRegionTaggerB"),
            "FaceRegionSegmenter#" + face + ":smile@0.25,");
  // Tagger A was not asked, so it has no link; the face segmenter does, because B's region came
  // from it.
  EXPECT_EQ(pluginsOf(photo),
            (std::vector<std::string>{"CoreTestRegionTaggerB", "FaceRegionSegmenter",
                                      "WholeImageSegmenter"}))
      << "the face segmenter had to run";
}

TEST_F(RecommendedTagsTest, TheFullSizeMarkerAloneIsStoredAndAnsweredEmpty) {
  start(tagSettings());
  storePhoto({photo, std::nullopt, {{wholeImageRegion()}}, {{"WholeImageSegmenter", {1, 0}}}});
  Reply const reply =
      send(*request({photo}, {}, RecommendedTagsMode::CALCULATE_AND_STORE, {"FullSizeTagger"}));
  // Its entry is present but empty.
  EXPECT_EQ(tagsOf(reply), (std::map<std::string, std::string>{{"FullSizeTagger", ""}}));
  EXPECT_EQ(pluginsOf(photo), (std::vector<std::string>{"FullSizeTagger", "WholeImageSegmenter"}))
      << "no tagger and no segmenter ran";
  // Read back, the stored link alone produces the same empty entry.
  Reply const read = send(*request({photo}, {}, RecommendedTagsMode::READ, {"FullSizeTagger"}));
  EXPECT_EQ(tagsOf(read), (std::map<std::string, std::string>{{"FullSizeTagger", ""}}));
}

TEST_F(RecommendedTagsTest, UnregisteredPhotosAreCalculatedOnly) {
  start(tagSettings());
  // Unregistered photos have nothing stored, so the whole-photo region comes back as "new".
  Reply const reply = send(*request({}, {photo}, RecommendedTagsMode::CALCULATE));
  EXPECT_EQ(tagsOf(reply), (std::map<std::string, std::string>{
                               {"CoreTestRegionTaggerA", "WholeImageSegmenter#new:sharp@0.75,"},
                               {"CoreTestRegionTaggerB", ""}}));
  // Any other mode with an unregistered photo is refused with code 100.
  EXPECT_EQ(statusOf(send(*request({}, {photo}, RecommendedTagsMode::READ))),
            (Status{100,
                    "RequestHandler: The combination of unregistered images with a "
                    "RecommendedTagsMode other than CALCULATE is not supported"}));
}

TEST_F(RecommendedTagsTest, ATaggerRefusingASmallPhotoHasNoEntryButIsRecorded) {
  startWith([](EngineSettings& s) {
    // MINIMUM_SIDE set to 1000 makes tagger B refuse the photo written by the fixture.
    s.pluginParameters["CoreTestRegionTaggerB"]["MINIMUM_SIDE"] = "1000";
  });
  storePhoto({photo, std::nullopt, {{wholeImageRegion()}}, {{"WholeImageSegmenter", {1, 0}}}});
  Reply const reply = send(*request({photo}, {}, RecommendedTagsMode::CALCULATE_AND_STORE));
  // No entry at all, not an empty one as for a tagger that ran and found nothing.
  EXPECT_EQ(tagsOf(reply).count("CoreTestRegionTaggerB"), 0u);
  auto const plugins = pluginsOf(photo);
  // The refusal is still recorded as a link, so the photo counts as processed by B.
  EXPECT_NE(std::find(plugins.begin(), plugins.end(), "CoreTestRegionTaggerB"), plugins.end());
}

// The faces the taggers of an extended analysis left out (one the landmark
// model fitted far off, one whose picture came out empty) were noted on the
// photo's wrapper and never logged: only the analysis of registration,
// update and completion wrote their line. Recommended tags now write the
// same line, for a registered photo and for one only calculated.
TEST_F(RecommendedTagsTest, FacesLeftOutAreNamedInOneLineWithThePhoto) {
  startWith([](EngineSettings& s) {
    // The two faces listed here are left out by the segmenter; the expected line below shows their
    // positions and reasons.
    s.pluginParameters["FaceRegionSegmenter"]["LEFT_OUT"] =
        "0 1 0.5 0.25 0.1 0.2; 10001 2 0.1 0.1 0.3 0.3";
  });
  storePhoto({photo, std::nullopt, {{wholeImageRegion()}}, {{"WholeImageSegmenter", {1, 0}}}});
  std::string const line =
      "RequestHandler: processImage: left out faces FaceRegionSegmenter face at 128,64 26x51: "
      "fitted far off; FaceRegionSegmenter region 10001 at 26,26 77x77: empty picture for \"" +
      photo + "\"\n";
  // Holds a move-only request per case, so each one can be sent from a const array.
  struct Asked {
    char const* name;
    std::unique_ptr<GetRecommendedTagsRequest> request;
  };
  Asked const asked[] = {
      {"registered", request({photo}, {}, RecommendedTagsMode::CALCULATE_AND_STORE)},
      {"unregistered", request({}, {photo}, RecommendedTagsMode::CALCULATE)},
  };
  for (Asked const& a : asked) {
    // A fresh capture per request, so the line written for one photo cannot satisfy the check for
    // the other.
    LogCapture log;
    EXPECT_EQ(tagsOf(send(*a.request)).count("CoreTestRegionTaggerA"), 1u)
        << a.name << ": the photo keeps its tags";
    std::string const text = log.text();
    // ASSERT ends the whole test on a miss, so the unregistered case is checked only if the
    // registered one passed.
    ASSERT_NE(text.find(line), std::string::npos) << a.name << "\n" << text;
    // The first and last occurrences match only when the text appears exactly once; the ASSERT
    // above has already made sure it appears.
    EXPECT_EQ(text.find("left out faces"), text.rfind("left out faces")) << a.name << ": one line\n"
                                                                         << text;
  }
}

TEST_F(RecommendedTagsTest, AMissingStoredRegionIsReportedForThePhotosInRequestOrder) {
  start(tagSettings());
  PluginVersionList plugins = allPlugins();
  plugins.push_back({"CoreTestRegionTaggerA", {7, 1}});
  // Two face regions at different places, one stored per photo, each tagged by A so a READ has to
  // rebuild them.
  SharedRegion const first = faceRegion(0, 0.1F, 0.1F, 0.2F);
  SharedRegion const second = faceRegion(0, 0.5F, 0.5F, 0.2F);
  storePhoto({"file:///1.jpg",
              std::nullopt,
              {{first, {tag("x", 0.5F, "CoreTestRegionTaggerA")}}},
              plugins});
  storePhoto({"file:///2.jpg",
              std::nullopt,
              {{second, {tag("x", 0.5F, "CoreTestRegionTaggerA")}}},
              plugins});
  std::string const secondId = regionIdOf(second);
  // Deletes both regions while leaving their tags stored.
  db().exec("DELETE FROM regions WHERE id IN (" + regionIdOf(first) + ", " + secondId + ");");
  // 2.jpg is listed first, so its region is the one named, with code 2 and the bare id after the
  // text.
  EXPECT_EQ(
      statusOf(send(*request({"file:///2.jpg", "file:///1.jpg"}, {}, RecommendedTagsMode::READ))),
      (Status{2, "RequestHandler: GetRecommendedTagsRequest: Registered region not found: " +
                     secondId}));
}

TEST_F(RecommendedTagsTest, RefusedRequests) {
  startWith([](EngineSettings& s) {
    // With REGION_INDEX set to 424242, A's calculation cannot return its region and the request is
    // answered 125.
    s.pluginParameters["CoreTestRegionTaggerA"]["REGION_INDEX"] = "424242";
  });
  EXPECT_EQ(
      statusOf(send(*request({}, {photo}, RecommendedTagsMode::CALCULATE))),
      (Status{125, "RequestHandler: GetRecommendedTagsRequest: Unable to return image region!"}));
  // An unknown tagger name is refused with code 129 and the name appended.
  EXPECT_EQ(statusOf(send(*request({}, {photo}, RecommendedTagsMode::CALCULATE, {"Nobody"}))),
            (Status{129, "RequestHandler: GetRecommendedTagsRequest: Tagger type unknown Nobody"}));
  // The fixture's photo was never stored in this test, so naming it as registered gives 106 with
  // the quoted URI.
  EXPECT_EQ(statusOf(send(*request({photo}, {}, RecommendedTagsMode::CALCULATE))),
            (Status{106, "Image is not registered: \"" + photo + "\""}));
  ExampleImageList byId;
  // A registered photo given by id alone has no URI and is refused with code 100.
  byId.addRegisteredImage(RegisteredImage(5ULL));
  EXPECT_EQ(statusOf(send(GetRecommendedTagsRequest(std::move(byId), RecommendedTagsMode::READ))),
            (Status{100, "RequestHandler: Each registered image must contain a file uri"}));

  startWith([](EngineSettings& s) {
    // Binds A to a segmenter name that is not configured, which is refused with code 122.
    s.pluginParameters["CoreTestRegionTaggerA"]["SEGMENTERS"] = "Elsewhere";
  });
  EXPECT_EQ(
      statusOf(send(*request({}, {photo}, RecommendedTagsMode::CALCULATE))),
      (Status{122, "RequestHandler: GetRecommendedTagsRequest: Segmenter type unknown Elsewhere"}));

  // Without a database, registered photos are refused (100), an unregistered READ gets 201, and an
  // unregistered CALCULATE still answers with one photo.
  startWith([](EngineSettings& s) { s.databaseEnabled = false; });
  EXPECT_EQ(statusOf(send(*request({photo}, {}, RecommendedTagsMode::CALCULATE))),
            (Status{100,
                    "RequestHandler: Database disabled! Unable to tag registered images. Try to "
                    "pass unregistered images to the GetRecommendedTagsRequest"}));
  EXPECT_EQ(statusOf(send(*request({}, {photo}, RecommendedTagsMode::READ))),
            (Status{201, "RequestHandler: Database disabled!"}));
  EXPECT_EQ(as<RecommendedTagsReply>(send(*request({}, {photo}, RecommendedTagsMode::CALCULATE)))
                .recommendedTags()
                .size(),
            1u);
}

}  // namespace
}  // namespace qor::tessiv::testing
