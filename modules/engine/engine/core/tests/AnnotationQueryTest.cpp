// The annotation queries on photos stored through the engine's operations.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationListReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsByCustomIdsReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsReply.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsWithConfidencesReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationListRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsByCustomIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsWithConfidencesRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using engine::RegisteredImage;

// Photo a (custom id 7): "cat" and "dog" on the whole photo, a custom name on
// a face. Photo b: "dog". Photo c: analysed, no tags.
class AnnotationQueryTest : public QueryTest {
 protected:
  // Starts the engine before storing, so all three photos go in through the running engine. Only
  // photo a carries a custom id. Only the face tag names "CustomPersonTagger", which the tagger
  // filters in the tests below rely on.
  void SetUp() override {
    QueryTest::SetUp();
    start(querySettings());
    storePhoto({"file:///a.jpg",
                7,
                {{wholeImageRegion(), {tag("cat", 0.9F), tag("dog", 0.8F)}},
                 {face, {tag("__custom|Ann", 1.0F, "CustomPersonTagger")}}},
                allPlugins()});
    storePhoto(
        {"file:///b.jpg", std::nullopt, {{wholeImageRegion(), {tag("dog", 0.7F)}}}, allPlugins()});
    // Photo c has a whole-image region but no tags, so it is analysed yet gives no annotated
    // entry.
    storePhoto({"file:///c.jpg", std::nullopt, {{wholeImageRegion()}}, allPlugins()});
  }

  // file URI -> every annotation text of the photo, sorted.
  template <class Images, class Texts>
  static std::map<std::string, std::vector<std::string>> textsOf(Images const& images,
                                                                 Texts const& texts) {
    // Merges the texts of every region into one list per file URI, so region ids are lost. The
    // `texts` callback chooses which member of each image is read.
    std::map<std::string, std::vector<std::string>> out;
    for (auto const& image : images) {
      for (auto const& [regionId, values] : texts(image)) {
        for (auto const& value : values) out[image.fileUri()].push_back(value);
      }
      // Sorting after each image makes the comparison independent of the order of regions and
      // texts in the reply. A URI that appeared twice in `images` would append to and re-sort the
      // same list.
      std::sort(out[image.fileUri()].begin(), out[image.fileUri()].end());
    }
    return out;
  }

  // Member initialisation runs at construction, before gtest calls SetUp, so the face region is
  // ready when photo a is stored.
  SharedRegion const face = faceRegion(0, 0.2F, 0.2F, 0.3F);
};

TEST_F(AnnotationQueryTest, AnnotationsOfKnownPhotosOnly) {
  // The request lists photo a twice and photo x, which was never stored. This shows that unknown
  // photos are dropped and duplicates collapse into one entry.
  auto const reply = send(GetAnnotationsRequest(
      {RegisteredImage(std::string("file:///a.jpg")), RegisteredImage(std::string("file:///b.jpg")),
       RegisteredImage(std::string("file:///c.jpg")), RegisteredImage(std::string("file:///x.jpg")),
       RegisteredImage(std::string("file:///a.jpg"))}));
  auto const& images = as<AnnotationsReply>(reply).registeredAnnotatedImages();
  ASSERT_EQ(images.size(), 2u) << "c has no tags, x is unknown, a is listed once";
  auto const texts = textsOf(images, [](auto const& i) { return i.localizedAnnotations(); });
  // "__custom|Ann" sorts first because '_' is below every lowercase letter in byte order.
  EXPECT_EQ(texts.at("file:///a.jpg"), (std::vector<std::string>{"__custom|Ann", "cat", "dog"}));
  EXPECT_EQ(texts.at("file:///b.jpg"), std::vector<std::string>{"dog"});
}

TEST_F(AnnotationQueryTest, UnknownPhotosGiveAnEmptyListAndMixedNamesAreRefused) {
  // An unknown URI on its own gives an empty list, not an error status.
  EXPECT_TRUE(
      as<AnnotationsReply>(send(GetAnnotationsRequest({RegisteredImage(std::string("file:///x"))})))
          .registeredAnnotatedImages()
          .empty());
  // A file URI and a custom id in one request are refused with status 100. The refusal text comes
  // from the image-id lookup step.
  EXPECT_EQ(statusOf(send(GetAnnotationsRequest(
                {RegisteredImage(std::string("file:///a.jpg")), RegisteredImage(7ULL)}))),
            (Status{100,
                    "GetImageIdsOperation: mix between fileUri and customId in "
                    "RegisteredImages not allowed"}));
}

TEST_F(AnnotationQueryTest, AnnotationsByCustomIdWithAndWithoutTaggers) {
  // Custom id 99 was never stored and gets no key, which leaves one entry.
  GetAnnotationsByCustomIdsRequest all({7, 99});
  auto byId = as<AnnotationsByCustomIdsReply>(send(all)).annotationsByCustomIds();
  ASSERT_EQ(byId.size(), 1u);
  // The reply's text order is not asserted, so it is sorted before comparing.
  std::sort(byId[7].begin(), byId[7].end());
  EXPECT_EQ(byId[7], (std::vector<std::string>{"__custom|Ann", "cat", "dog"}));

  GetAnnotationsByCustomIdsRequest persons({7});
  // The tagger filter keeps only the face's custom name from photo a.
  persons.setTaggerTypes({"CustomPersonTagger"});
  EXPECT_EQ(as<AnnotationsByCustomIdsReply>(send(persons)).annotationsByCustomIds().at(7),
            std::vector<std::string>{"__custom|Ann"});
}

TEST_F(AnnotationQueryTest, AnnotationListCountsPhotosPerText) {
  // Counts are per text over photos for the named tagger. "dog" is on a and b and counts 2. The
  // custom name, from a different tagger, is absent.
  auto statistics = as<AnnotationListReply>(send(GetAnnotationListRequest("CoreTestTagger")))
                        .annotationStatistics();
  std::sort(statistics.begin(), statistics.end());
  EXPECT_EQ(statistics, (AnnotationListReply::AnnotationStatistics{{"cat", 1}, {"dog", 2}}));
}

TEST_F(AnnotationQueryTest, ConfidencesPerTaggerAndRegion) {
  // An empty image list gives an empty reply rather than a refusal.
  GetAnnotationsWithConfidencesRequest none({});
  EXPECT_TRUE(as<AnnotationsWithConfidencesReply>(send(none))
                  .registeredAnnotatedImagesWithTaggerAndConfidence()
                  .empty());

  // Id 99 is unknown and dropped, so only photo a (custom id 7) answers.
  GetAnnotationsWithConfidencesRequest request({RegisteredImage(7ULL), RegisteredImage(99ULL)});
  request.setTaggerTypes({"CoreTestTagger"});
  Reply const reply = send(request);
  auto const& images =
      as<AnnotationsWithConfidencesReply>(reply).registeredAnnotatedImagesWithTaggerAndConfidence();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].fileUri(), "file:///a.jpg");
  auto const& regions = images[0].localizedTaggingResults();
  ASSERT_EQ(regions.size(), 1u) << "the face's tag is the custom person tagger's";
  // The one region left is the whole photo, holding "cat" at 0.9 and "dog" at 0.8 as stored in
  // SetUp.
  auto const& results = regions.begin()->second;
  ASSERT_EQ(results.size(), 2u);
  for (auto const& result : results) {
    EXPECT_EQ(result.tagger, "CoreTestTagger");
    EXPECT_FLOAT_EQ(result.confidence, result.annotation == "cat" ? 0.9F : 0.8F);
  }
}

}  // namespace
}  // namespace qor::tessiv::testing
