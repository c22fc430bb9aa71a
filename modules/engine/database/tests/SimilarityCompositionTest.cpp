// Similarity, descriptor and code reads run end to end on a database made by
// sqliteCreate and filled through the registration composer: a photo found
// by its own descriptor comes first at distance 0; limits, exclusions and
// keyword terms narrow the candidates; face search honours region tags;
// long file URI lists are split at the placeholder limit.

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/independent/ClassicNumbers.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/AddBitcodeTableOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddDescriptorTableOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddPluginOperation.hpp"
#include "qor/tessiv/engine/database/operations/BitcodeRetrievalOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckHasDescriptorsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetBitcodesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFilteredImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesForBitcodeRepairOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetSimilarFacesOperation.hpp"
#include "qor/tessiv/engine/database/operations/RetrievalOperation.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsWithConfidencesResult.hpp"
#include "qor/tessiv/engine/database/results/BitcodeResult.hpp"
#include "qor/tessiv/engine/database/results/BitcodesResult.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/DescriptorResult.hpp"
#include "qor/tessiv/engine/database/results/DescriptorsResult.hpp"
#include "qor/tessiv/engine/database/results/ExistenceResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesPluginsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionRetrievalResult.hpp"
#include "qor/tessiv/engine/database/results/RetrievalResult.hpp"
#include "qor/testing/CommaLocale.hpp"

namespace qor::tessiv::engine::database {
namespace {

using namespace operations;
using namespace qor::tessiv::testing::terms;
using qor::tessiv::testing::expectInvalidArgument;

// Photo p's Color descriptor differs from photo 1's only in its first value, so the squared
// Euclidean distance from the example colour(1) is (p-1)^2: 0, 1, 4 and 9 for photos 1 to 4.
std::vector<float> colour(int photo) { return {float(photo), 1.0F, 0.0F, 0.5F}; }
// Two code bytes per photo: photo*17 gives 0x11, 0x22, 0x33 and 0x44, followed by 0x0F. The
// expected hex strings in CodeReads are built from these.
std::vector<char> code(int photo) { return {char(photo * 17), char(0x0F)}; }
// Two-value face vector. Its squared distance from faceVector(0) is x*x, so faces at 0, 0.1 and
// 0.2 sit at 0, 0.01 and 0.04.
std::vector<float> faceVector(float x) { return {x, 0.0F}; }
std::string uri(int photo) { return "file:///p" + std::to_string(photo) + ".jpg"; }

// Photos 1 to 4 (custom ids 101 to 104) share the whole-image region; photo
// 1 has faces f1a (alice) and f1b (carol), photo 2 face f2a (bob).
class SimilarityCompositionTest : public qor::tessiv::testing::SqlCompositionTest {
 protected:
  // The base SetUp must run first, because it creates the database file and points the pool at it
  // before any write here.
  void SetUp() override {
    SqlCompositionTest::SetUp();
    // Every plugin named in each image's plugin map and by the descriptor and code tables is
    // registered here first.
    for (char const* name : {"Whole", "Faces", "Color", "Hash", "FaceNet", "Tagger"}) {
      write(AddPluginOperation(name, 1, 0));
    }
    // The Color and FaceNet descriptor tables and the code table must exist before images that
    // carry those features are added.
    write(AddDescriptorTableOperation("Color"));
    write(AddDescriptorTableOperation("FaceNet"));
    write(AddBitcodeTableOperation("Hash_Color_C8Q2"));
    // Tags of each photo's whole region, indexed by photo - 1. Photo 1 has dog 0.9, photo 2 has
    // dog 0.5 and cat 0.8, photo 3 has cat 0.6, and photo 4 has none.
    std::vector<std::vector<TaggingResult>> const wholeTags = {
        {{"dog", 0.9F, "Tagger"}},
        {{"dog", 0.5F, "Tagger"}, {"cat", 0.8F, "Tagger"}},
        {{"cat", 0.6F, "Tagger"}},
        {}};
    for (int photo = 1; photo <= 4; ++photo) {
      RegionFeatures whole("Whole", 1, 0, "whole");
      whole.addFeatureResult(FeatureResult("Color", colour(photo)));
      whole.addBitcodeFeatureResult(BitcodeFeatureResult("Hash_Color_C8Q2", code(photo)));
      // Key 0 stands for the whole region; the tags filled into tags[0] below attach to it through
      // the same key.
      RegionFeaturesMap regions = {{0, whole}};
      TaggingResultMap tags;
      // TaggingResultMap entries are created on first use, so photo 4's empty list leaves it with
      // no tag entry.
      for (TaggingResult const& t : wholeTags[photo - 1]) tags[0].push_back(t);
      if (photo == 1) {
        addFace(regions, tags, 1, 0, "f1a", 0.0F, "alice");
        addFace(regions, tags, 2, 1, "f1b", 0.1F, "carol");
      }
      // Only photos 1 and 2 have faces, so the face searches and the minimum-face filter see three
      // faces in two photos.
      if (photo == 2) addFace(regions, tags, 1, 0, "f2a", 0.2F, "bob");
      UnregisteredImage image(uri(photo));
      // Custom ids 101 to 104 identify the photos in most expectations, through customIdsOf.
      image.setCustomId(100 + photo);
      // The thumbnail is 'T' followed by the photo digit, so photo 1's is {'T', '1'}.
      write(AddImageOperation(image, {'T', static_cast<unsigned char>('0' + photo)},
                              {{"Whole", {1, 0}},
                               {"Faces", {1, 0}},
                               {"Color", {1, 0}},
                               {"Hash", {1, 0}},
                               {"FaceNet", {1, 0}},
                               {"Tagger", {1, 0}}},
                              tags, regions, {}, utility::ANALYSIS_STATUS_ANALYZED));
    }
    // A single row is read for 'whole', so all four photos share one whole-image region id, and
    // each retrieval is confined to it.
    wholeRegion_ = std::stoull(value("SELECT id FROM regions WHERE region_data = 'whole'"));
  }

  // Adds a Faces region under `key` with a FaceNet descriptor at x. It also adds one 0.9 tag under
  // the same key, so the tag belongs to that face region, not to the photo.
  static void addFace(RegionFeaturesMap& regions, TaggingResultMap& tags, int key, int index,
                      std::string const& data, float x, std::string const& name) {
    RegionFeatures face("Faces", 4, index, data);
    face.addFeatureResult(FeatureResult("FaceNet", faceVector(x)));
    regions.emplace(key, face);
    tags[key].push_back(TaggingResult(name, 0.9F, "Tagger"));
  }

  // Finds a region id by its region_data text. Callers pass only the fixed names used in SetUp.
  unsigned long long regionOf(std::string const& data) {
    return std::stoull(value("SELECT id FROM regions WHERE region_data = '" + data + "'"));
  }

  // Every retrieval searches with photo 1's colour as the example, under squared Euclidean
  // distance, in the whole region. The defaults mean no term, no id filter, limit 10, no distance
  // cut (-1) and rows rather than a count.
  RetrievalOperation retrieval(Term term = nullptr, std::deque<unsigned long long> ids = {},
                               unsigned limit = 10, float distanceLimit = -1.0F,
                               bool countOnly = false, std::string extra = "") {
    // With `extra` set to "Color", each row carries that photo's Color values as its last field,
    // as the first test expects.
    return RetrievalOperation(colour(1), "Color", "sqEuclideanDistance", distanceLimit,
                              wholeRegion_, countOnly, limit, true, extra, term, ids);
  }

  std::vector<unsigned long long> customIdsOf(RetrievalResult const& result) {
    std::vector<unsigned long long> ids;
    // Field 3 of a retrieval row is the custom id, as the structured binding in the first test
    // names it.
    for (auto const& row : result.elements()) ids.push_back(std::get<3>(row));
    return ids;
  }

  unsigned long long wholeRegion_ = 0;
};

TEST_F(SimilarityCompositionTest, OwnDescriptorFindsThePhotoFirstAtDistanceZero) {
  auto const result = read<RetrievalResult>(retrieval(nullptr, {}, 10, -1.0F, false, "Color"));
  ASSERT_EQ(result.elements().size(), 4u);
  auto const& [imageId, distance, fileUri, customId, regionId, thumbnail, features] =
      result.elements().front();
  EXPECT_EQ(imageId, 1u);
  EXPECT_EQ(distance, 0.0F);
  EXPECT_EQ(fileUri, uri(1));
  EXPECT_EQ(customId, 101u);
  EXPECT_EQ(regionId, wholeRegion_);
  EXPECT_EQ(thumbnail.thumbnailData(), (std::vector<unsigned char>{'T', '1'}));
  EXPECT_EQ(features, colour(1));
  EXPECT_EQ(customIdsOf(result), (std::vector<unsigned long long>{101, 102, 103, 104}));
  std::vector<float> distances;
  for (auto const& row : result.elements()) distances.push_back(std::get<1>(row));
  // These are (p-1)^2 for photos 1 to 4, so rows come out in ascending distance.
  EXPECT_EQ(distances, (std::vector<float>{0.0F, 1.0F, 4.0F, 9.0F}));
}

TEST_F(SimilarityCompositionTest, LimitsExclusionsAndTermsNarrowTheCandidates) {
  struct Case {
    char const* what;
    Term term;
    std::deque<unsigned long long> ids;
    unsigned limit;
    float distanceLimit;
    std::vector<unsigned long long> expected;
    // limit 0 returns no rows, yet the count is still 4.
    unsigned long long count;  // ignores the limit
  };
  // A distance limit keeps rows at or below it: 4 keeps distances 0, 1 and 4. no(dog) yields only
  // 103, so the untagged photo 104 does not match a negation. The semicolon text is matched whole,
  // not split into dog and cat.
  std::vector<Case> const cases = {
      {"limit", nullptr, {}, 2, -1.0F, {101, 102}, 4},
      {"limit 0", nullptr, {}, 0, -1.0F, {}, 4},
      {"distance 0", nullptr, {}, 10, 0.0F, {101}, 1},
      {"distance 4", nullptr, {}, 10, 4.0F, {101, 102, 103}, 3},
      {"custom ids", nullptr, {103, 104}, 10, -1.0F, {103, 104}, 2},
      {"dog", tag("dog"), {}, 10, -1.0F, {101, 102}, 2},
      {"not dog", no(tag("dog")), {}, 10, -1.0F, {103}, 1},
      {"dog and cat", both(tag("dog"), tag("cat")), {}, 10, -1.0F, {102}, 1},
      {"dog or cat", either(tag("dog"), tag("cat")), {}, 10, -1.0F, {101, 102, 103}, 3},
      {"cat among 101, 103", tag("cat"), {101, 103}, 10, -1.0F, {103}, 1},
      {"semicolon text", tag("dog;cat"), {}, 10, -1.0F, {}, 0},
  };
  for (Case const& c : cases) {
    // The same arguments are sent once for rows and once for a count. Each case therefore checks
    // that the count applies the filters but not the limit.
    auto const result = read<RetrievalResult>(retrieval(c.term, c.ids, c.limit, c.distanceLimit));
    EXPECT_EQ(customIdsOf(result), c.expected) << c.what;
    auto const count = read<CountResult>(retrieval(c.term, c.ids, c.limit, c.distanceLimit, true));
    EXPECT_EQ(count.count(), c.count) << c.what;
  }
  // The filter's parameters follow the example.
  auto const composed = compose(retrieval(either(tag("dog"), tag("cat"))));
  ASSERT_EQ(composed.queries.size(), 1u);
  auto const& parameters = std::get<1>(composed.queries.front());
  EXPECT_EQ(std::get<1>(parameters.at(1)), sqlite::QueryParameterDataType::blob);
  EXPECT_EQ(parameters.size(), 5u);
}

TEST_F(SimilarityCompositionTest, CodeRetrievalRanksByLevelDistance) {
  // Searches with photo 1's code and limit 3. Photo 1 comes first at 0, and three of the four
  // photos are returned.
  BitcodeRetrievalOperation const operation(code(1), "Hash_Color_C8Q2", "matchHashes", wholeRegion_,
                                            false, 3, -1.0F, false, "", 16, 2, nullptr, {});
  auto const result = read<RetrievalResult>(operation);
  ASSERT_EQ(result.elements().size(), 3u);
  EXPECT_EQ(std::get<3>(result.elements().front()), 101u);
  EXPECT_EQ(std::get<1>(result.elements().front()), 0.0F);
  // With the cat term, counting gives 2 (photos 102 and 103), even though the row limit is 3.
  BitcodeRetrievalOperation const count(code(1), "Hash_Color_C8Q2", "matchHashes", wholeRegion_,
                                        true, 3, -1.0F, false, "", 16, 2, tag("cat"), {});
  EXPECT_EQ(read<CountResult>(count).count(), 2u);
}

TEST_F(SimilarityCompositionTest, DamagedDescriptorsRankLastAndPassNoLimit) {
  // A stored descriptor holding a NaN came back at distance NULL, first in
  // the ranking, and an empty example was at distance 0 from every photo.
  float const nan = std::numeric_limits<float>::quiet_NaN();
  // Photo 105 stores a NaN, and photo 106 stores two values against the four-value example.
  std::vector<std::vector<float>> const damaged = {{nan, 1.0F, 0.0F, 0.5F}, {1.0F, 1.0F}};
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    RegionFeatures whole("Whole", 1, 0, "whole");
    whole.addFeatureResult(FeatureResult("Color", damaged[i]));
    UnregisteredImage image(uri(5 + static_cast<int>(i)));
    image.setCustomId(105 + i);
    write(AddImageOperation(image, {'T'}, {{"Whole", {1, 0}}, {"Color", {1, 0}}}, {}, {{0, whole}},
                            {}, utility::ANALYSIS_STATUS_ANALYZED));
  }
  // With no distance limit, both damaged photos are still returned, after the four intact ones, at
  // infinite distance.
  auto const all = read<RetrievalResult>(retrieval());
  ASSERT_EQ(all.elements().size(), 6u);
  std::vector<unsigned long long> ranked = customIdsOf(all);
  // The two damaged rows tie, so their order is left open and only their set is compared.
  std::sort(ranked.begin() + 4, ranked.end());  // equally far
  EXPECT_EQ(ranked, (std::vector<unsigned long long>{101, 102, 103, 104, 105, 106}));
  for (std::size_t row = 4; row < 6; ++row) {
    EXPECT_EQ(std::get<1>(all.elements()[row]), std::numeric_limits<float>::infinity());
  }
  // A large finite limit of 1000 drops the infinite rows from both the list and the count.
  EXPECT_EQ(customIdsOf(read<RetrievalResult>(retrieval(nullptr, {}, 10, 1000.0F))),
            (std::vector<unsigned long long>{101, 102, 103, 104}));
  EXPECT_EQ(read<CountResult>(retrieval(nullptr, {}, 10, 1000.0F, true)).count(), 4u);

  // An empty example returns no rows rather than a zero distance to every photo.
  RetrievalOperation const emptyExample({}, "Color", "sqEuclideanDistance", 1000.0F, wholeRegion_,
                                        false, 10, false, "", nullptr, {});
  EXPECT_EQ(read<RetrievalResult>(emptyExample).elements().size(), 0u);
}

// The region filter of face search once tested the photo, not the region:
// restricted to faces tagged alice it returned every tagged face of a photo
// in which some face carried alice.
TEST_F(SimilarityCompositionTest, FaceSearchRegionFilterTestsTheRegionItself) {
  // Searches faces near faceVector(0) and renders each hit as "image id:region_data", so the face
  // tested is visible, not just its photo. In these cases limit 0 returns all faces, unlike limit
  // 0 in the whole-image retrieval.
  auto faces = [&](Term regionTerm, Term imageTerm, bool onePerImage, unsigned limit,
                   float distanceLimit, unsigned minFaces) {
    auto const result = read<RegionRetrievalResult>(GetSimilarFacesOperation(
        faceVector(0.0F), "Faces", "FaceNet", "sqEuclideanDistance", distanceLimit, limit,
        onePerImage, minFaces, regionTerm, imageTerm, {}));
    std::vector<std::string> out;
    for (auto const& [image, region, distance] : result.elements()) {
      out.push_back(std::to_string(image) + ":" +
                    value("SELECT region_data FROM regions WHERE "
                          "id = " +
                          std::to_string(region)));
    }
    return out;
  };
  // Only f1a carries alice; f1b sits in the same photo but is excluded.
  EXPECT_EQ(faces(tag("alice"), nullptr, false, 0, -1.0F, 0), std::vector<std::string>{"1:f1a"});
  EXPECT_EQ(faces(no(tag("alice")), nullptr, false, 0, -1.0F, 0),
            (std::vector<std::string>{"1:f1b", "2:f2a"}));
  EXPECT_EQ(faces(either(tag("carol"), tag("bob")), nullptr, false, 0, -1.0F, 0),
            (std::vector<std::string>{"1:f1b", "2:f2a"}));
  EXPECT_EQ(faces(nullptr, nullptr, false, 0, -1.0F, 0),
            (std::vector<std::string>{"1:f1a", "1:f1b", "2:f2a"}));
  EXPECT_EQ(faces(nullptr, nullptr, false, 2, -1.0F, 0),
            (std::vector<std::string>{"1:f1a", "1:f1b"}));
  // One face per image keeps the nearest of each photo: f1a at 0 and f2a at 0.04.
  EXPECT_EQ(faces(nullptr, nullptr, true, 0, -1.0F, 0),
            (std::vector<std::string>{"1:f1a", "2:f2a"}));
  // 0.02 keeps f1a (0) and f1b (0.01) but drops f2a (0.04).
  EXPECT_EQ(faces(nullptr, nullptr, false, 0, 0.02F, 0),
            (std::vector<std::string>{"1:f1a", "1:f1b"}));
  // A minimum of two faces keeps only photo 1, the only photo with two.
  EXPECT_EQ(faces(nullptr, nullptr, false, 0, -1.0F, 2),
            (std::vector<std::string>{"1:f1a", "1:f1b"}));
  // The image term tests the photo's own tags: cat is on photos 2 and 3, but only photo 2 has a
  // face.
  EXPECT_EQ(faces(nullptr, tag("cat"), false, 0, -1.0F, 0), std::vector<std::string>{"2:f2a"});
  // With no terms, the composed statement binds exactly one parameter, at index 1.
  auto const composed =
      compose(GetSimilarFacesOperation(faceVector(0.0F), "Faces", "FaceNet", "cosineDistance",
                                       -1.0F, 0, false, 0, nullptr, nullptr, {}));
  auto const& parameters = std::get<1>(composed.queries.front());
  ASSERT_EQ(parameters.size(), 1u);
  EXPECT_EQ(parameters.begin()->first, 1);
}

// Under a comma-decimal process locale the distance limits went into the SQL
// as "1,400000", a syntax error, and scores came back through strtof as 1 and
// 0: every search must answer as it does in the classic locale.
TEST_F(SimilarityCompositionTest, AnswersAlikeUnderACommaDecimalLocale) {
  // Both the classic and the comma runs must render the same text here, since the two answer lists
  // are compared string for string.
  auto const number = [](float value) { return independent::generalText(value); };
  // " <custom id or image id>@<distance or score>" per row.
  auto const rowsOf = [&](auto const& result) {
    std::string text;
    for (auto const& row : result.elements()) {
      // Face rows have three fields (image id, region, distance). Retrieval rows are wider and
      // carry the custom id at 3 and the distance at 1.
      if constexpr (std::tuple_size_v<std::decay_t<decltype(row)>> == 3) {
        text += " " + std::to_string(std::get<0>(row)) + "@" + number(std::get<2>(row));
      } else {
        text += " " + std::to_string(std::get<3>(row)) + "@" + number(std::get<1>(row));
      }
    }
    return text;
  };
  auto const answers = [&] {
    std::vector<std::string> out;
    // Six limits, one entry each; with the scores entry and the ranked entry, that makes the eight
    // entries asserted below.
    for (float limit : {-1.0F, 0.0F, 0.02F, 0.9F, 1.4F, 4.0F}) {
      auto const count = read<CountResult>(retrieval(nullptr, {}, 10, limit, true)).count();
      out.push_back("limit " + number(limit) + ":" +
                    rowsOf(read<RetrievalResult>(retrieval(nullptr, {}, 10, limit))) + "; count " +
                    std::to_string(count) + "; codes" +
                    rowsOf(read<RetrievalResult>(BitcodeRetrievalOperation(
                        code(1), "Hash_Color_C8Q2", "matchHashes", wholeRegion_, false, 10, limit,
                        false, "", 16, 2, nullptr, {}))));
      // Appends both face-search modes to the same limit's entry.
      for (bool onePerImage : {false, true}) {
        out.back() += (onePerImage ? "; nearest faces" : "; faces") +
                      rowsOf(read<RegionRetrievalResult>(GetSimilarFacesOperation(
                          faceVector(0.0F), "Faces", "FaceNet", "sqEuclideanDistance", limit, 0,
                          onePerImage, 0, nullptr, nullptr, {})));
      }
    }
    // Reads the Tagger confidences of images 1 to 3 so that scores parsed under each locale are
    // compared too.
    auto const tagged =
        read<AnnotationsWithConfidencesResult>(GetAnnotationsWithConfidencesOperation(
            std::vector<unsigned long long>{1, 2, 3}, {"Tagger"}));
    out.emplace_back("scores:");
    for (auto const& [image, uri, customId, region, tags] : tagged.elements()) {
      for (TaggingResult const& tag : tags) {
        out.back() +=
            " " + std::to_string(customId) + ":" + tag.annotation + "@" + number(tag.confidence);
      }
    }
    // The expected ranking gives photo 102 the value 0.8, the larger of its dog 0.5 and cat 0.8.
    out.push_back("ranked:" +
                  rowsOf(read<RetrievalResult>(GetFilteredImagesOperation(
                      either(tag("dog"), tag("cat")), false, 10, false, false, false, "", {}))));
    return out;
  };

  std::vector<std::string> classic;
  {
    qor::testing::ScopedNumericLocale const locale(qor::testing::NumericLocale::classic);
    classic = answers();
  }
  ASSERT_EQ(classic.size(), 8u);
  // Under limit 1.4, only distances 0 and 1 pass the Color search, while all three faces (at most
  // 0.04) pass.
  EXPECT_EQ(classic[4],
            "limit 1.4: 101@0 102@1; count 2; codes 101@0; faces 1@0 1@0.01 2@0.04; nearest faces "
            "1@0 2@0.04");
  EXPECT_EQ(classic[7], "ranked: 101@0.9 102@0.8 103@0.6");
  // The comma locale stays in force until the test ends.
  qor::testing::ScopedNumericLocale const comma(qor::testing::NumericLocale::comma);
  EXPECT_EQ(answers(), classic);
}

TEST_F(SimilarityCompositionTest, DescriptorReadsOfOnePhoto) {
  unsigned long long const face = regionOf("f1b");
  auto regionsOf = [](DescriptorResult const& result) {
    std::vector<unsigned long long> regions;
    for (auto const& [region, values] : result.elements()) regions.push_back(region);
    // Regions are sorted because row order is not part of what is checked.
    std::sort(regions.begin(), regions.end());
    return regions;
  };
  // An empty region list returns both of photo 1's faces.
  auto const byUri = read<DescriptorResult>(GetDescriptorOperation("FaceNet", uri(1), {}));
  std::vector<unsigned long long> faces = {regionOf("f1a"), face};
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(regionsOf(byUri), faces);
  auto const byCustomId =
      read<DescriptorResult>(GetDescriptorOperation("FaceNet", 101, {face}, true));
  ASSERT_EQ(byCustomId.elements().size(), 1u);
  EXPECT_EQ(byCustomId.elements().front().second, faceVector(0.1F));
  auto const byImageId =
      read<DescriptorResult>(GetDescriptorOperation("Color", 3, {wholeRegion_}, false));
  ASSERT_EQ(byImageId.elements().size(), 1u);
  EXPECT_EQ(byImageId.elements().front().second, colour(3));
}

TEST_F(SimilarityCompositionTest, DescriptorsOfManyPhotosSplitAtTheLimit) {
  // Builds the four real photo URIs first, then pads with URIs that match no photo, up to `count`.
  auto uris = [](std::size_t count) {
    std::vector<RegisteredImage> images;
    for (int photo = 1; photo <= 4 && images.size() < count; ++photo) {
      images.emplace_back(uri(photo));
    }
    while (images.size() < count) {
      images.emplace_back("file:///missing" + std::to_string(images.size()));
    }
    return images;
  };
  struct Boundary {
    std::size_t uris;
    std::size_t statements;
    std::size_t largest;
  };
  // 999 URIs fit one statement, and 1000 spill into several. An empty list still composes one
  // statement with no parameters.
  for (Boundary const& b : {Boundary{999, 1, 999}, Boundary{1000, 5, 999}, Boundary{0, 1, 0}}) {
    auto const composed = compose(GetDescriptorsOperation("Color", uris(b.uris)));
    ASSERT_EQ(composed.queries.size(), b.statements) << b.uris;
    std::vector<std::size_t> counts;
    for (auto const& query : composed.queries) counts.push_back(std::get<1>(query).size());
    EXPECT_EQ(*std::max_element(counts.begin(), counts.end()), b.largest) << b.uris;
    if (b.uris == 1000) {
      // The 1000-URI split puts 999 and then 1 in the two statements that bind URIs; the other
      // three bind nothing.
      EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 999, 1, 0}));
    }
  }
  for (std::size_t count : {999u, 1000u, 2000u}) {
    auto const result = read<DescriptorsResult>(GetDescriptorsOperation("Color", uris(count)));
    std::vector<std::string> found;
    for (auto const& [image, values] : result.elements()) {
      // customId - 100 recovers the photo number that produced the descriptor.
      EXPECT_EQ(values, colour(int(image.customId() - 100)));
      found.push_back(image.fileUri());
    }
    std::sort(found.begin(), found.end());
    // However many padding URIs there are, only the four registered photos come back.
    EXPECT_EQ(found, (std::vector<std::string>{uri(1), uri(2), uri(3), uri(4)})) << count;
  }
  EXPECT_TRUE(read<DescriptorsResult>(GetDescriptorsOperation("Color", {})).elements().empty());
  auto const byIds = read<DescriptorsResult>(
      GetDescriptorsOperation("Color", {RegisteredImage(102ULL), RegisteredImage(104ULL)}));
  EXPECT_EQ(byIds.elements().size(), 2u);
}

TEST_F(SimilarityCompositionTest, CodeReads) {
  auto const one =
      read<BitcodeResult>(GetBitcodeOperation("Hash_Color_C8Q2", uri(2), wholeRegion_));
  EXPECT_EQ(one.bitcodeData(), code(2));
  auto codesOf = [&](bool sort, std::deque<unsigned long long> ids, unsigned bits) {
    auto const result =
        read<BitcodesResult>(GetBitcodesOperation("Hash_Color_C8Q2", sort, ids, bits));
    std::vector<std::string> out;
    for (auto const& [image, bytes] : result.elements()) {
      std::string hex;
      // Masking after the shift keeps a negative char from indexing outside the 16 digits.
      for (char b : bytes)
        hex += "0123456789ABCDEF"[(b >> 4) & 15], hex += "0123456789ABCDEF"[b & 15];
      out.push_back(std::to_string(image.customId()) + ":" + hex);
    }
    return out;
  };
  // With sorting on and no id filter, all four codes come back in custom-id order.
  EXPECT_EQ(codesOf(true, {}, 0),
            (std::vector<std::string>{"101:110F", "102:220F", "103:330F", "104:440F"}));
  // The ids are requested as 103 then 101 but come back as 101 then 103.
  EXPECT_EQ(codesOf(true, {103, 101}, 0), (std::vector<std::string>{"101:110F", "103:330F"}));
  // Keeping 3 bits leaves only the first byte, masked to its top bits: 0x22 becomes 0x20.
  EXPECT_EQ(codesOf(true, {102}, 3), std::vector<std::string>{"102:20"});
}

TEST_F(SimilarityCompositionTest, DescriptorPresenceAndRepairList) {
  EXPECT_TRUE(read<ExistenceResult>(CheckHasDescriptorsOperation({"Color"})).exists());
  // A descriptor table with no rows counts as having no descriptors.
  exec("CREATE TABLE Empty_descriptors (image_id, region_id, feature_data);");
  EXPECT_FALSE(read<ExistenceResult>(CheckHasDescriptorsOperation({"Empty"})).exists());
  // Existence holds if any one named table has rows; an empty name list gives false.
  EXPECT_TRUE(read<ExistenceResult>(CheckHasDescriptorsOperation({"Empty", "Color"})).exists());
  EXPECT_FALSE(read<ExistenceResult>(CheckHasDescriptorsOperation({})).exists());

  // Queues two photos for code repair; the result groups them by image id, and image 2 comes
  // first.
  exec("INSERT INTO database_update_bitcodes (image_id, plugin_id) VALUES (2, 3), (4, 3);");
  auto const repair = read<ImagesPluginsResult>(GetImagesForBitcodeRepairOperation());
  ASSERT_EQ(repair.imagesPluginsByImageId().size(), 2u);
  EXPECT_EQ(repair.imagesPluginsByImageId().begin()->first, 2u);
}

TEST_F(SimilarityCompositionTest, RefusesNamesThatAreNotPlainIdentifiers) {
  // Text that is not a plain identifier is rejected with the same message whether it is given as
  // the distance function, the feature, the extra name or the region type.
  std::string const bad = "cosineDistance(?1, ?1) --";
  std::string const text = "QueryComposer: name not allowed in SQL: " + bad;
  expectInvalidArgument(
      [&] {
        // run is used instead of write: the exception must leave the transaction, where
        // expectInvalidArgument catches it.
        run(RetrievalOperation(colour(1), "Color", bad, -1.0F, 1, false, 1, false, "", nullptr,
                               {}));
      },
      text);
  expectInvalidArgument(
      [&] {
        run(RetrievalOperation(colour(1), bad, "cosineDistance", -1.0F, 1, false, 1, false, "",
                               nullptr, {}));
      },
      text);
  expectInvalidArgument(
      [&] {
        run(RetrievalOperation(colour(1), "Color", "cosineDistance", -1.0F, 1, false, 1, false, bad,
                               nullptr, {}));
      },
      text);
  expectInvalidArgument(
      [&] {
        run(GetSimilarFacesOperation(faceVector(0), bad, "FaceNet", "cosineDistance", -1.0F, 0,
                                     false, 0, nullptr, nullptr, {}));
      },
      text);
}

}  // namespace
}  // namespace qor::tessiv::engine::database
