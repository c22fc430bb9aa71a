// The similar-images search: examples registered or given as a descriptor,
// count mode, and the texts of its refusals.

#include <malloc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarImagesRequest.hpp"

namespace qor::tessiv::testing {
namespace similar_images_test {

using namespace engine::messages;
using engine::ExampleImageList;
using engine::RegisteredImage;

constexpr char kPrefix[] = "RequestHandler: GetSimilarImagesRequest: ";
constexpr char kFeature[] = "FaceIdentityExtractor";

// Photos a and its twin a2 point one way, b a little off, c elsewhere; e has
// only faces; all descriptors on the whole photo.
class SimilarImagesTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    start(querySettings());
    store("file:///a.jpg", 1, {1, 0, 0});
    store("file:///b.jpg", 2, {1, 0.3F, 0});
    store("file:///c.jpg", 3, {0, 0, 1});
    store("file:///a2.jpg", 4, {1, 0, 0});
    storePhoto({"file:///e.jpg",
                5,
                {{faceRegion(0, 0.1F, 0.1F, 0.2F)}, {faceRegion(1, 0.5F, 0.5F, 0.2F)}},
                allPlugins()});
  }

  static void store(std::string const& uri, unsigned long long customId,
                    std::vector<float> const& descriptor) {
    storePhoto({uri,
                customId,
                {{wholeImageRegion(), {}, {engine::FeatureResult(kFeature, descriptor)}}},
                allPlugins()});
  }

  static ExampleImageList registered(std::string const& uri) {
    ExampleImageList examples;
    examples.addRegisteredImage(RegisteredImage(uri));
    return examples;
  }

  // The file URIs of the feature's list, in order.
  static std::vector<std::string> uris(Reply const& reply) {
    std::vector<std::string> result;
    for (auto const& found : as<ImagesReply>(reply).specificFeatureLists().at(kFeature)) {
      result.push_back(found.registeredImage().fileUri());
    }
    return result;
  }
};

TEST_F(SimilarImagesTest, ARegisteredExampleFindsItselfAndItsTwinFirst) {
  Reply const reply = send(GetSimilarImagesRequest(registered("file:///a.jpg"),
                                                   "WholeImageSegmenter", 10, false, false, true));
  std::vector<std::string> const found = uris(reply);
  ASSERT_EQ(found.size(), 4U);
  EXPECT_EQ(std::set<std::string>(found.begin(), found.begin() + 2),
            (std::set<std::string>{"file:///a.jpg", "file:///a2.jpg"}));
  EXPECT_EQ(found[2], "file:///b.jpg");
  EXPECT_EQ(found[3], "file:///c.jpg");
  EXPECT_EQ(as<ImagesReply>(reply).customIds().at("file:///b.jpg"), 2U);
}

// Every search kept its examples and result lists for its session's
// lifetime (minutes): about 20 KB a search on a real library, 139 MB over
// 8,000 searches. What a finished search holds must not grow with its
// results.
TEST_F(SimilarImagesTest, FinishedSearchesHoldNoResults) {
  for (int i = 0; i < 300; ++i) {
    store("file:///more/" + std::to_string(i) + ".jpg", 100 + i,
          {1, 0.001F * static_cast<float>(i), 0});
  }
  auto const search = [&] {
    ASSERT_EQ(uris(send(GetSimilarImagesRequest(registered("file:///a.jpg"), "WholeImageSegmenter",
                                                500, false, false, false)))
                  .size(),
              304U);
  };
  for (int i = 0; i < 20; ++i) search();
  std::size_t const before = ::mallinfo2().uordblks;
  constexpr int kSearches = 500;
  for (int i = 0; i < kSearches; ++i) search();
  std::size_t const after = ::mallinfo2().uordblks;
  // A result list of 304 rows alone takes well over 20 KB.
  EXPECT_LT(after > before ? (after - before) / kSearches : 0, 2048U);
}

TEST_F(SimilarImagesTest, ADescriptorExampleSearchesLikeAPhotoAndLimitZeroListsNothing) {
  Reply const reply = send(GetSimilarImagesRequest(
      std::vector<float>{0, 0.1F, 1}, "WholeImageSegmenter", kFeature, 2, false, false, false));
  EXPECT_EQ(uris(reply), (std::vector<std::string>{"file:///c.jpg", "file:///b.jpg"}));
  Reply const none = send(GetSimilarImagesRequest(registered("file:///a.jpg"),
                                                  "WholeImageSegmenter", 0, false, false, false));
  EXPECT_TRUE(uris(none).empty());
}

TEST_F(SimilarImagesTest, CountModeCountsTheNamedFeatureAndRefusesWithoutOne) {
  GetSimilarImagesRequest counted(registered("file:///a.jpg"), "WholeImageSegmenter", false, true);
  counted.setFeatureTypes({kFeature});
  counted.setDistanceLimits({{kFeature, 0.01F}});
  EXPECT_EQ(as<CountReply>(send(counted)).count(), 2U);
  // Naming no feature type read a count that was never there.
  Reply const unnamed = send(
      GetSimilarImagesRequest(registered("file:///a.jpg"), "WholeImageSegmenter", false, true));
  EXPECT_EQ(
      statusOf(unnamed),
      Status(1, std::string(kPrefix) + "Retrieval did not retrieve count for specified feature."));
}

TEST_F(SimilarImagesTest, RefusalsAnswerTheirCodeAndText) {
  GetSimilarImagesRequest unknownFeature(registered("file:///a.jpg"), "WholeImageSegmenter", 5,
                                         false, false, false);
  unknownFeature.setFeatureTypes({kFeature, "Nothing"});
  EXPECT_EQ(statusOf(send(unknownFeature)),
            Status(105, std::string(kPrefix) + "Feature type unknown Nothing"));
  EXPECT_EQ(statusOf(send(GetSimilarImagesRequest(registered("file:///a.jpg"), "Grid", 5, false,
                                                  false, false))),
            Status(122, std::string(kPrefix) + "Segmenter type unknown Grid"));
  EXPECT_EQ(statusOf(send(GetSimilarImagesRequest(registered("file:///e.jpg"),
                                                  "WholeImageSegmenter", 5, false, false, false))),
            Status(123, std::string(kPrefix) +
                            "Image \"file:///e.jpg\" does not have regions for specified "
                            "segmenters"));
  EXPECT_EQ(statusOf(send(GetSimilarImagesRequest(registered("file:///a.jpg"),
                                                  "FaceRegionSegmenter", 5, false, false, false))),
            Status(100, std::string(kPrefix) + "Given segmenter invalid."));
}

TEST_F(SimilarImagesTest, AnExampleWhoseDescriptorsCannotBeReadIsADatabaseFailure) {
  // When codes were searched, a failed read of the example's descriptors
  // looked for a "<feature>_bitcodes" table, which never exists, and
  // answered that the photo lacked the features.
  db().exec("ALTER TABLE FaceIdentityExtractor_descriptors RENAME COLUMN feature_data TO lost;");
  for (bool const useBitcodes : {false, true}) {
    auto const [code, text] = statusOf(
        send(GetSimilarImagesRequest(registered("file:///a.jpg"), "WholeImageSegmenter", 5,
                                     /*getThumbnail=*/false, useBitcodes, /*getCustomId=*/false)));
    EXPECT_EQ(code, 203U) << "codes searched: " << useBitcodes;
    EXPECT_EQ(text.rfind(std::string(kPrefix) + "GetDescriptorOperation: ", 0), 0U) << text;
  }
}

}  // namespace similar_images_test
}  // namespace qor::tessiv::testing
