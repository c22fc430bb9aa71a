// The similar-faces search: stored faces and drawn shapes as examples, the
// AND and OR combinations, the limits, and the texts of its refusals.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/replies/SimilarFacesImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarFacesRequest.hpp"

namespace qor::tessiv::testing {
namespace similar_faces_test {

using namespace engine::messages;
using engine::RegisteredImage;
using engine::SimilarFacesConjunction;
using engine::UnregisteredImage;

// Every refusal text starts with this prefix; some cases expect it twice, or followed by a further
// "RequestHandler: " part.
constexpr char kPrefix[] = "RequestHandler: GetSimilarFacesRequest: ";
constexpr char kFeature[] = "FaceIdentityExtractor";
constexpr char kSegmenter[] = "FaceRegionSegmenter";
constexpr auto kAnd = SimilarFacesConjunction::AND;
constexpr auto kOr = SimilarFacesConjunction::OR;

// A found photo as (file URI, its matching faces' local indices).
using Found = std::pair<std::string, std::vector<int>>;

// Face descriptors (cosine distance, (1 - cos) / 2): p1 shows A and B, p2
// one face A' near A, p3 one face a little off A and one near B, p4 one far
// face. A-A' 0.0025, A-p3 0.0097, A'-p3 0.0024, B-p3 0.0025.
class SimilarFacesTest : public QueryTest {
 protected:
  // Each test starts from the same four stored photos, whose face vectors give the distances
  // listed above the class.
  void SetUp() override {
    QueryTest::SetUp();
    EngineSettings s = querySettings();
    // What the segmenter detects again when shapes are preprocessed.
    s.pluginParameters = {{kSegmenter, {{"FACES", "4 0.2 0.2 0.5 0.5"}}}};
    // The plugin parameters must be in the settings before start, which takes them.
    start(s);
    // The custom ids 1 to 4 also end each photo's thumbnail bytes, so p2's thumbnail reads {1, 2,
    // 2}.
    store("file:///p1.jpg", 1, {{1, 0, 0, 0}, {0, 1, 0, 0}});
    store("file:///p2.jpg", 2, {{1, 0.1F, 0, 0}});
    store("file:///p3.jpg", 3, {{1, 0.2F, 0, 0}, {0.1F, 1, 0, 0}});
    store("file:///p4.jpg", 4, {{0, 0, 1, 0}});
  }

  // Faces of a photo at positions of their own (so each stored region's
  // text, and so its id, is unique), local indices from 0.
  void store(std::string const& uri, unsigned long long customId,
             std::vector<std::vector<float>> const& faces) {
    StoredPhoto photo{
        uri, customId, {}, allPlugins(), {1, 2, static_cast<unsigned char>(customId)}};
    for (std::size_t i = 0; i < faces.size(); ++i) {
      // Position values come from the custom id and the local index; p3's second face, for
      // example, gets 0.03 and 0.3.
      SharedRegion const face =
          faceRegion(static_cast<int>(i), 0.01F * static_cast<float>(customId),
                     0.3F * static_cast<float>(i), 0.2F);
      photo.regions.push_back({face, {}, {engine::FeatureResult(kFeature, faces[i])}});
    }
    storePhoto(photo);
    // The ids are read after storePhoto, from the regions as stored, so face() can turn (URI,
    // local index) into the region id a request must name.
    for (std::size_t i = 0; i < faces.size(); ++i) {
      faceIds_[{uri, static_cast<int>(i)}] = idOf(photo.regions[i].region);
    }
  }

  // at throws for a face never stored, so a mistyped example stops the test instead of sending a
  // wrong id.
  unsigned long long face(std::string const& uri, int index) const {
    return faceIds_.at({uri, index});
  }
  // A linear scan in reverse of face(); -1 marks an id that belongs to no stored face, so an
  // unexpected face shows up in the compared list.
  int indexOf(unsigned long long id) const {
    for (auto const& [key, stored] : faceIds_) {
      if (stored == id) return key.second;
    }
    return -1;
  }

  // Every field of a search, with defaults.
  struct Search {
    // With a limit of 0 and a distance limit of -1, the first AND case gets every photo back: no
    // cut on count and none on distance.
    unsigned int limit = 0;
    float distanceLimit = -1.0F;
    SimilarFacesConjunction conjunction = SimilarFacesConjunction::AND;
    bool thumbnails = false;
    bool customIds = false;
    std::vector<RegisteredImage> registered = {};
    // Stored face ids, grouped by their registered photo.
    GetSimilarFacesRequest::RegisteredImageRegions regions = {};
    // Drawn shapes on a photo that is registered, keyed by photo and then by shape id.
    GetSimilarFacesRequest::RegisteredImageUnregisteredRegions registeredShapes = {};
    // Drawn shapes on photos that are not registered; its keys also make up the unregistered photo
    // list.
    GetSimilarFacesRequest::UnregisteredImageRegions unregisteredShapes = {};
    bool preprocess = false;
    std::string segmenter = kSegmenter;

    // The unregistered photos are taken from the keys of unregisteredShapes, in map order, so a
    // test fills only the map.
    std::shared_ptr<GetSimilarFacesRequest> request() const {
      std::vector<UnregisteredImage> unregistered;
      for (auto const& [photo, shapes] : unregisteredShapes) unregistered.push_back(photo);
      return std::make_shared<GetSimilarFacesRequest>(
          limit, distanceLimit, conjunction, thumbnails, customIds, registered,
          std::move(unregistered), regions, registeredShapes, unregisteredShapes, preprocess,
          segmenter, kFeature);
    }
  };

  // A search for stored example faces, (photo, local index) each; their
  // photos are the registered photos.
  Search stored(std::vector<std::pair<std::string, int>> const& faces,
                SimilarFacesConjunction conjunction = SimilarFacesConjunction::AND,
                unsigned int limit = 0, float distanceLimit = -1.0F) const {
    // Aggregate initialisation fills limit, distanceLimit and conjunction in declaration order;
    // the other fields keep their defaults.
    Search search{limit, distanceLimit, conjunction};
    for (auto const& [uri, index] : faces) {
      // A photo joins the registered list once, on its first example, however many of its faces
      // are named.
      if (search.regions.count(RegisteredImage(uri)) == 0) search.registered.emplace_back(uri);
      search.regions[RegisteredImage(uri)].push_back(face(uri, index));
    }
    return search;
  }

  Reply send(Search const& search) { return QueryTest::send(*search.request()); }

  // Turns each found photo's region ids back into local indices, keeping the reply's order of
  // photos and of faces so a test can check the ranking.
  std::vector<Found> found(SimilarFacesImagesReply::Results const& results) const {
    std::vector<Found> list;
    for (auto const& result : results) {
      std::vector<int> faces;
      for (unsigned long long const id : result.registeredImageRegions()) {
        faces.push_back(indexOf(id));
      }
      list.emplace_back(result.registeredImage().fileUri(), faces);
    }
    return list;
  }
  // The flag is checked first, so a reply without an overall list fails here instead of being
  // compared as an empty list.
  std::vector<Found> overall(Reply const& reply) const {
    auto const& faces = as<SimilarFacesImagesReply>(reply);
    EXPECT_TRUE(faces.hasOverallResultList());
    return found(faces.overallResultList());
  }

  // Filled by store, read by face and indexOf; the key is (file URI, local index).
  std::map<std::pair<std::string, int>, unsigned long long> faceIds_;
};

// A face drawn on a photo: upper-left corner and size relative to the photo.
std::shared_ptr<algorithms::segmentation::ImageRegion> _shape(
    float x, float y, float size, std::string const& segmenter = kSegmenter) {
  // A square of the given relative size at (x, y). The segmenter name decides which segmenter the
  // shape claims, and the refusal cases rely on that when they pass "Other".
  return std::make_shared<algorithms::segmentation::FaceImageRegion>(
      segmenter, 0, 1, algorithms::segmentation::RegionPoint(x, y), size, size,
      algorithms::segmentation::FACE_REGION_0);
}

// Each case sends one AND search by stored examples and compares the overall list: photos in rank
// order, each with the local indices of its matching faces.
TEST_F(SimilarFacesTest, AndRanksPhotosByTheSummedDistancesOfDistinctFaces) {
  struct Case {
    char const* what;
    std::vector<std::pair<std::string, int>> examples;
    // 0 keeps every photo; 2 keeps p1 and p2, the two closest to A.
    unsigned int limit;
    // With one example the bound is used as given: 0.006 admits A-A' 0.0025 but not A-p3 0.0097.
    // With two examples it is multiplied by 1.5: 0.002 becomes 0.003, which admits p1 (B 0, A
    // 0.0025) and p3 (0.0024 and 0.0025), and p1 ranks first by its smaller sum.
    float distanceLimit;
    // A photo's faces are listed by distance, so p1 gives {1, 0}. In the last case p2 is missing
    // because its only face cannot serve both examples.
    std::vector<Found> expected;
  };
  // clang-format off
  std::vector<Case> const cases = {
      {"one example, no bounds: every photo by its closest face",
       {{"file:///p1.jpg", 0}}, 0, -1.0F,
       {{"file:///p1.jpg", {0}}, {"file:///p2.jpg", {0}}, {"file:///p3.jpg", {0}}, {"file:///p4.jpg", {0}}}},
      {"the limit keeps the first photos",
       {{"file:///p1.jpg", 0}}, 2, -1.0F,
       {{"file:///p1.jpg", {0}}, {"file:///p2.jpg", {0}}}},
      {"one example: the distance bound is not widened",
       {{"file:///p1.jpg", 0}}, 0, 0.006F,
       {{"file:///p1.jpg", {0}}, {"file:///p2.jpg", {0}}}},
      {"two examples: photos with a face for each, faces by distance, bound widened by 1.5",
       {{"file:///p2.jpg", 0}, {"file:///p1.jpg", 1}}, 0, 0.002F,
       {{"file:///p1.jpg", {1, 0}}, {"file:///p3.jpg", {0, 1}}}},
      {"two examples closest to the same face: the second takes the next face",
       {{"file:///p1.jpg", 0}, {"file:///p2.jpg", 0}}, 0, -1.0F,
       {{"file:///p3.jpg", {0, 1}}, {"file:///p1.jpg", {0, 1}}}},
  };
  // clang-format on
  for (Case const& c : cases) {
    // All cases share one assertion, so the trace names the case that failed.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(overall(send(stored(c.examples, kAnd, c.limit, c.distanceLimit))), c.expected);
  }
}

// OR gives one list per example, keyed by (registered photo, face id), instead of an overall list.
// With a limit of 2, each list keeps its two nearest photos: p2 for A and p3 for B.
TEST_F(SimilarFacesTest, OrListsEveryExampleWithItsClosestFacePerPhoto) {
  Reply const reply = send(stored({{"file:///p1.jpg", 0}, {"file:///p1.jpg", 1}}, kOr, 2));
  auto const& faces = as<SimilarFacesImagesReply>(reply);
  EXPECT_FALSE(faces.hasOverallResultList());
  auto const& lists = faces.registeredImageRegisteredRegionResultLists();
  // The size is asserted first, so a missing key ends the test here rather than making at() throw
  // below.
  ASSERT_EQ(lists.size(), 2U);
  RegisteredImage const p1("file:///p1.jpg");
  EXPECT_EQ(found(lists.at({p1, face("file:///p1.jpg", 0)})),
            (std::vector<Found>{{"file:///p1.jpg", {0}}, {"file:///p2.jpg", {0}}}));
  EXPECT_EQ(found(lists.at({p1, face("file:///p1.jpg", 1)})),
            (std::vector<Found>{{"file:///p1.jpg", {1}}, {"file:///p3.jpg", {1}}}));
  // Only stored examples were sent, so both shape-keyed maps stay empty.
  EXPECT_TRUE(faces.registeredImageUnregisteredRegionResultLists().empty());
  EXPECT_TRUE(faces.unregisteredImageUnregisteredRegionResultLists().empty());
}

TEST_F(SimilarFacesTest, CustomIdsAndThumbnailsComeOnlyWithFoundPhotos) {
  // A limit of 2 finds p1 and p2, and only those two get custom ids and thumbnails.
  Search search = stored({{"file:///p1.jpg", 0}}, kAnd, 2);
  search.thumbnails = true;
  search.customIds = true;
  Reply const reply = send(search);
  auto const& faces = as<SimilarFacesImagesReply>(reply);
  EXPECT_EQ(faces.customIds(),
            (SimilarFacesImagesReply::CustomIds{{"file:///p1.jpg", 1}, {"file:///p2.jpg", 2}}));
  ASSERT_EQ(faces.thumbnails().size(), 2U);
  EXPECT_EQ(faces.thumbnails()[1].fileUri(), "file:///p2.jpg");
  EXPECT_EQ(faces.thumbnails()[1].thumbnailData(), (std::vector<unsigned char>{1, 2, 2}));

  // One example without any match ends the search with an empty list and
  // nothing else.
  auto const request = search.request();
  // The request is reused, so thumbnails and custom ids are still asked for; only the restriction
  // to the unused custom id 99 changes.
  request->setRestrictionCustomIds({99});
  Reply const none = QueryTest::send(*request);
  auto const& empty = as<SimilarFacesImagesReply>(none);
  EXPECT_TRUE(empty.hasOverallResultList());
  EXPECT_TRUE(empty.overallResultList().empty());
  // Both flags are false although the request asked for custom ids and thumbnails.
  EXPECT_FALSE(empty.hasCustomIds());
  EXPECT_FALSE(empty.hasThumbnail());
}

TEST_F(SimilarFacesTest, AndAcceptsTenExamplesAndRefusesElevenOrDoesNot) {
  // A limit of 1, so an accepted AND search finds p1 alone.
  auto const copies = [&](std::size_t count, SimilarFacesConjunction conjunction) {
    std::vector<std::pair<std::string, int>> examples(count, {"file:///p1.jpg", 0});
    return send(stored(examples, conjunction, 1));
  };
  // The same face named again is one example once its descriptor is read.
  EXPECT_EQ(overall(copies(10, kAnd)), (std::vector<Found>{{"file:///p1.jpg", {0}}}));
  // Names are counted before duplicates merge, so eleven names of one face are refused with 126
  // under AND.
  EXPECT_EQ(statusOf(copies(11, kAnd)),
            Status(126, std::string(kPrefix) + "too many example face regions given"));
  // Under OR the same eleven names pass and collapse into a single list.
  Reply const any = copies(11, kOr);
  EXPECT_EQ(as<SimilarFacesImagesReply>(any).registeredImageRegisteredRegionResultLists().size(),
            1U);
}

TEST_F(SimilarFacesTest, ShapesAreDescribedOnTheSpotAndPreprocessingTakesTheDetectedFace) {
  // The stand-in describes a face by its box: the drawn shape points like
  // (1, 1, 2, 2), the face the segmenter detects over it like (2, 2, 5, 5).
  store("file:///drawn.jpg", 6, {{1, 1, 2, 2}});
  store("file:///detected.jpg", 7, {{2, 2, 5, 5}});
  std::string const file = writePhoto(folder.file("example.png"));
  UnregisteredImage const photo(file);
  for (bool const preprocess : {false, true}) {
    SCOPED_TRACE(preprocess);
    // OR with a limit of 1: the one list holds only the nearest photo.
    Search search{1, -1.0F, kOr};
    // Shape id 7 becomes part of the reply's key, (photo, 7).
    search.unregisteredShapes = {{photo, {{7, _shape(0.25F, 0.25F, 0.5F)}}}};
    search.preprocess = preprocess;
    Reply const reply = send(search);
    auto const& lists =
        as<SimilarFacesImagesReply>(reply).unregisteredImageUnregisteredRegionResultLists();
    ASSERT_EQ(lists.size(), 1U);
    // Without preprocessing, the drawn box is described and matches drawn.jpg. With it, the face
    // the segmenter detects from the FACES parameter set in SetUp is described instead.
    EXPECT_EQ(
        found(lists.at({photo, 7})),
        (std::vector<Found>{{preprocess ? "file:///detected.jpg" : "file:///drawn.jpg", {0}}}));
  }
  // A shape on a registered photo with a stored face by AND: only photos
  // with two faces, p3 (0.010 + 0.327) before p1 (0 + 0.342).
  store(file, 8, {{0, 0, 0, 1}});
  Search both = stored({{"file:///p1.jpg", 0}});
  // The shape sits on the file just stored as a registered photo, which makes it a second example
  // beside A.
  both.registeredShapes = {{RegisteredImage(file), {{3, _shape(0.25F, 0.25F, 0.5F)}}}};
  // Under AND with two examples, every one-face photo drops out: p2, p4 and the three photos added
  // here.
  EXPECT_EQ(overall(send(both)),
            (std::vector<Found>{{"file:///p3.jpg", {0, 1}}, {"file:///p1.jpg", {0, 1}}}));
}

// Each refusal is checked by its code and its full text. onFile builds an OR search with shapes on
// one unregistered photo, which is the written file unless a URI is given.
TEST_F(SimilarFacesTest, RefusalsAnswerTheirCodeAndText) {
  std::string const file = writePhoto(folder.file("example.png"));
  std::string const prefix = kPrefix;
  auto const onFile = [&](GetSimilarFacesRequest::UnstoredRegions shapes, bool preprocess = false,
                          std::string const& segmenter = kSegmenter,
                          std::string const& uri = std::string()) {
    Search search{0, -1.0F, kOr};
    search.unregisteredShapes = {{UnregisteredImage(uri.empty() ? file : uri), std::move(shapes)}};
    search.preprocess = preprocess;
    search.segmenter = segmenter;
    return search;
  };
  Search withoutPhotos;
  // Region id 1 is named under a photo that is missing from the registered list.
  withoutPhotos.regions = {{RegisteredImage("file:///p1.jpg"), {1}}};
  Search noExample;
  // A registered photo with neither stored faces nor shapes.
  noExample.registered = {RegisteredImage("file:///p1.jpg")};
  Search unknownPhoto = stored({{"file:///p1.jpg", 0}});
  // A photo that was never stored, which gives 106.
  unknownPhoto.registered.emplace_back("file:///nowhere.jpg");
  Search missingDescriptor = stored({{"file:///p1.jpg", 0}});
  // Region 9999 matches no stored region, and the text names it.
  missingDescriptor.regions[RegisteredImage("file:///p1.jpg")].push_back(9999);
  Search emptyOnRegistered;
  // A registered photo with an empty shape list.
  emptyOnRegistered.registeredShapes = {{RegisteredImage(file), {}}};
  Search byCustomId;
  // The photo is named by custom id, not by file URI.
  byCustomId.registeredShapes = {{RegisteredImage(1ULL), {{0, _shape(0.1F, 0.1F, 0.2F)}}}};
  Search conjunction2 = stored({{"file:///p1.jpg", 0}});
  // A conjunction value the search does not implement, built by a cast.
  conjunction2.conjunction = static_cast<SimilarFacesConjunction>(2);
  struct Case {
    char const* what;
    Search search;
    Status expected;
  };
  // clang-format off
  std::vector<Case> const cases = {
      {"unknown segmenter", onFile({{0, _shape(0.1F, 0.1F, 0.2F)}}, false, "Grid"),
       {100, prefix + "RequestHandler: Unknown segmenter type: Grid"}},
      {"regions without photos", withoutPhotos,
       {100, prefix + "registered image regions without registered image given"}},
      {"no example", noExample, {100, prefix + "no example region given"}},
      {"a photo not registered", unknownPhoto,
       {106, prefix + "Image not registered"}},
      {"a stored face without descriptor", missingDescriptor,
       {114, prefix + "GetDescriptorOperation: registered image region does not contain the "
                      "relevant features: images: \"file:///p1.jpg\", region id 9999"}},
      {"segmenter the extractor does not describe",
       onFile({{0, _shape(0.1F, 0.1F, 0.2F)}}, false, "WholeImageSegmenter"),
       {100, prefix + "Segmenter type WholeImageSegmenter unknown to feature type FaceIdentityExtractor"}},
      {"registered photo without shapes", emptyOnRegistered,
       {100, prefix + prefix + "No unregistered regions specified for registered image"}},
      {"unregistered photo without shapes", onFile({}),
       {100, prefix + prefix + "No unregistered regions specified for unregistered image"}},
      {"shape photo without file URI", byCustomId,
       {100, prefix + "RequestHandler: To use unregistered image regions, images have to be "
                      "specified by file URI"}},
      {"mixed segmenters when preprocessing",
       onFile({{0, _shape(0.1F, 0.1F, 0.2F)}, {1, _shape(0.5F, 0.5F, 0.2F, "Other")}}, true),
       {100, prefix + "RequestHandler: SegmenterType of all unregistered regions of an image "
                      "must be the same"}},
      {"segmenter of the shapes not loaded",
       onFile({{0, _shape(0.1F, 0.1F, 0.2F, "Other")}}, true),
       {100, prefix + "RequestHandler: segmenter unknown: Other"}},
      {"conjunction 2", conjunction2, {100, prefix + "Not implemented for conjunction"}},
  };
  // clang-format on
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(statusOf(send(c.search)), c.expected);
  }
  // A photo the loader cannot read answers the loader's code and text.
  Status const unreadable = statusOf(send(onFile({{0, _shape(0.1F, 0.1F, 0.2F)}}, false, kSegmenter,
                                                 "file://" + folder.file("no.png"))));
  // Only a nonzero code and the prefix are checked, because the rest of the code and the text come
  // from the loader.
  EXPECT_NE(unreadable.first, 0U);
  // rfind(prefix, 0) is 0 exactly when the text starts with the prefix.
  EXPECT_EQ(unreadable.second.rfind(prefix, 0), 0U) << unreadable.second;
}

TEST_F(SimilarFacesTest, AFailedFaceSearchAnswers203WithItsOwnText) {
  std::string const file = writePhoto(folder.file("example.png"));
  // With the descriptor table renamed, the face search fails in the database; the answer is 203,
  // and its text carries the operation's prefix, not kPrefix.
  db().exec("ALTER TABLE FaceIdentityExtractor_descriptors RENAME TO elsewhere;");
  Search search{0, -1.0F, kOr};
  search.unregisteredShapes = {{UnregisteredImage(file), {{0, _shape(0.1F, 0.1F, 0.2F)}}}};
  Status const status = statusOf(send(search));
  EXPECT_EQ(status.first, 203U);
  EXPECT_EQ(status.second.rfind("RequestHandler: GetSimilarFaces: GetSimilarFacesOperation: ", 0),
            0U)
      << status.second;
}

TEST_F(SimilarFacesTest, WithoutAnalysedPhotosTheSearchRefuses) {
  Search const search = stored({{"file:///p1.jpg", 0}});
  // The search is built before the database is replaced, because stored() reads ids from faceIds_.
  // The fresh database then holds no photos, and the request is refused with 128.
  freshDatabase();
  start(querySettings());
  EXPECT_EQ(statusOf(send(search)),
            Status(128, std::string(kPrefix) + "No images are registered."));
}

}  // namespace similar_faces_test
}  // namespace qor::tessiv::testing
