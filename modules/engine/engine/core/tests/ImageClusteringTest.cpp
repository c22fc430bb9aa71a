// Clustering the regions of registered photos by their stored descriptors.

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/replies/ImageClusteringReply.hpp"
#include "qor/tessiv/engine/messages/requests/ImageClusteringRequest.hpp"

namespace qor::tessiv::testing {
namespace image_clustering_test {

using namespace engine::messages;
using engine::RegisteredImage;

// The name under which descriptors are stored and clustering is requested; cluster() uses it
// unless given another.
constexpr char kFeature[] = "FaceIdentityExtractor";

// Photos a and b carry two near faces each, c one far face, d none.
class ImageClusteringTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    start(querySettings());
    // a's two descriptors are 0.1 apart, b's is 0.1 from a's first and about 0.14 from its second,
    // and c's is about 7 from all of them. With threshold 0.5, a and b form one cluster and c
    // forms its own.
    store("a", 1, {{0, 0}, {0.1F, 0}});
    store("b", 2, {{0, 0.1F}});
    store("c", 3, {{5, 5}});
    storePhoto({"file:///d.jpg", 4, {{wholeImageRegion()}}, allPlugins()});
  }

  void store(std::string const& name, unsigned long long id,
             std::vector<std::vector<float>> const& faces) {
    // Each photo keeps a whole-image region besides its faces.
    std::vector<StoredRegion> regions = {{wholeImageRegion()}};
    for (std::size_t i = 0; i < faces.size(); ++i) {
      // Face i starts at x = 0.1 + 0.3 i, so with size 0.2 two faces of one photo, at 0.1 and 0.4,
      // do not overlap.
      regions.push_back(
          {faceRegion(static_cast<int>(i), 0.1F + 0.3F * static_cast<float>(i), 0.1F, 0.2F),
           {},
           {engine::FeatureResult(kFeature, faces[i])}});
    }
    storePhoto({"file:///" + name + ".jpg", id, regions, allPlugins()});
  }

  Reply cluster(std::vector<RegisteredImage> const& photos, float threshold, bool removeDuplicates,
                std::string const& feature = kFeature) {
    // The segmenter and the remaining arguments are the same for every call; only the photos,
    // threshold, duplicate removal and feature vary.
    return send(ImageClusteringRequest(photos, "FaceRegionSegmenter", feature, true, threshold, 20,
                                       removeDuplicates));
  }

  // A multiset per cluster lists a URI once for each of its regions and ignores order inside a
  // cluster, while the order of the clusters is kept.
  static std::vector<std::multiset<std::string>> urisOf(Reply const& reply) {
    std::vector<std::multiset<std::string>> result;
    for (auto const& group : as<ImageClusteringReply>(reply).clustersFileUri()) {
      result.emplace_back();
      for (auto const& [uri, region] : group) result.back().insert(uri);
    }
    return result;
  }

  static std::vector<RegisteredImage> byUri(std::vector<std::string> const& names) {
    std::vector<RegisteredImage> photos;
    for (auto const& name : names) photos.emplace_back("file:///" + name + ".jpg");
    return photos;
  }
};

TEST_F(ImageClusteringTest, NearRegionsClusterLargestFirstAndDuplicatesOfAPhotoCanGo) {
  auto const photos = byUri({"a", "b", "c", "d"});
  Reply const reply = cluster(photos, 0.5F, false);
  // The three-region cluster comes before c's one-region cluster, and d, which has no descriptors,
  // is in none.
  EXPECT_EQ(urisOf(reply),
            (std::vector<std::multiset<std::string>>{
                {"file:///a.jpg", "file:///a.jpg", "file:///b.jpg"}, {"file:///c.jpg"}}));
  auto const& byId = as<ImageClusteringReply>(reply).clustersCustomId();
  ASSERT_EQ(byId.size(), 2U);
  // The second cluster, c's, carries custom id 3.
  EXPECT_EQ(byId[1].front().first, 3U);
  // With duplicate removal, a's second region leaves the cluster, so a appears only once.
  EXPECT_EQ(urisOf(cluster(photos, 0.5F, true)),
            (std::vector<std::multiset<std::string>>{{"file:///a.jpg", "file:///b.jpg"},
                                                     {"file:///c.jpg"}}));
}

TEST_F(ImageClusteringTest, OnlyRegionsOfTheNamedSegmenterAreClustered) {
  // A photo without a region of the segmenter (and every photo under a name
  // no segmenter has) had all its regions clustered: its region list was
  // empty, and an empty list reads every region.
  storePhoto({"file:///e.jpg",
              5,
              {{wholeImageRegion(), {}, {engine::FeatureResult(kFeature, {0, 0})}}},
              allPlugins()});
  struct Case {
    char const* segmenter;
    std::vector<std::multiset<std::string>> clusters;
  };
  // e's only descriptor equals a's first, so e would join the large cluster if its whole-image
  // region were read, yet the expected clusters leave it out. A segmenter name that no region
  // carries gives no clusters at all.
  for (Case const& c :
       {Case{"FaceRegionSegmenter", {{"file:///a.jpg", "file:///a.jpg", "file:///b.jpg"}}},
        Case{"Elsewhere", {}}}) {
    // Labels any failure with the segmenter of the current case.
    SCOPED_TRACE(c.segmenter);
    EXPECT_EQ(urisOf(send(ImageClusteringRequest(byUri({"a", "b", "e"}), c.segmenter, kFeature,
                                                 true, 0.5F, 20, false))),
              c.clusters);
  }
}

TEST_F(ImageClusteringTest, RefusalsAnswerTheirCodeAndText) {
  std::string const prefix = "RequestHandler: ImageClusteringRequest: ";
  // An unknown feature name is refused with 100.
  EXPECT_EQ(statusOf(cluster(byUri({"a"}), 0.5F, false, "Nothing")),
            Status(100, prefix + "Clustering feature not available"));
  // A threshold of 0 is refused, because it has to be above zero.
  EXPECT_EQ(statusOf(cluster(byUri({"a"}), 0.0F, false)),
            Status(100, prefix + "Clustering threshold for feature FaceIdentityExtractor should be "
                                 "greater than zero!"));
  // Photo 1 exists, but the unknown custom id 99 makes the whole request fail with 106.
  EXPECT_EQ(statusOf(cluster({RegisteredImage(1ULL), RegisteredImage(99ULL)}, 0.5F, false)),
            Status(106, prefix + "All given images must be initialized"));
  // An empty photo list is answered with an empty clustering, not an error.
  EXPECT_TRUE(as<ImageClusteringReply>(cluster({}, 0.5F, false)).clustersFileUri().empty());
}

}  // namespace image_clustering_test
}  // namespace qor::tessiv::testing
