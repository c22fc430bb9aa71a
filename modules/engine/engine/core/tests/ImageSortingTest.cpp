// Sorting photos by the rescaled confidences of given annotations.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "QueryFixture.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/ImageSortingRequest.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;

using Ranking = std::vector<std::pair<std::string, double>>;

// Fixture that starts the engine and stores six photos, each carrying tags "a" and/or "b", so that
// every test can rank them by those two names.
class ImageSortingTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    start(querySettings());
    // P4 lacks b; P5's a comes from the custom tagger only; P6's b lies on
    // a face.
    store("P1", 1, {tag("a", 0.75F), tag("b", 0.75F)});
    store("P2", 2, {tag("a", 0.25F), tag("b", 0.75F)});
    store("P3", 3, {tag("a", 0.5F), tag("b", 0.25F)});
    store("P4", 4, {tag("a", 0.75F)});
    store("P5", 5, {tag("a", 0.9F, "CustomTagger"), tag("b", 0.5F)});
    // P6 is stored with two regions: "a" sits on the whole-image region and "b" sits on the face
    // region, not on the whole photo.
    storePhoto({"file:///P6.jpg",
                6,
                {{wholeImageRegion(), {tag("a", 0.5F)}}, {face, {tag("b", 0.5F)}}},
                allPlugins()});
  }

  static void store(std::string const& name, unsigned long long id,
                    std::vector<engine::TaggingResult> const& tags) {
    storePhoto({"file:///" + name + ".jpg", id, {{wholeImageRegion(), tags}}, allPlugins()});
  }

  // Sends one sorting request and returns each found photo's URI with its similarity value, in the
  // reply's order. By default no extra regions are named and the names are "a" then "b".
  Ranking sorted(std::vector<unsigned long long> const& ids,
                 ImageSortingRequest::Regions regions = {},
                 std::vector<std::string> const& names = {"a", "b"}) {
    Reply const reply = send(ImageSortingRequest(ids, std::move(regions), names));
    Ranking ranking;
    for (auto const& found : as<ImagesReply>(reply).overallList()) {
      ranking.emplace_back(found.registeredImage().fileUri(), found.similarityValue());
    }
    return ranking;
  }

  // Shared by SetUp, which stores P6's "b" on it, and by the test that names its id as the region
  // to count for photo 6.
  SharedRegion const face = faceRegion(0, 0.1F, 0.1F, 0.2F);
};

TEST_F(ImageSortingTest, PhotosAreRankedByRescaledConfidencesThoseLackingANameLast) {
  // The expected values fall from 1.0 to 0.25 for photos carrying both names. P4 has no "b" at
  // all, so it gets -1.0 and sorts after every scored photo.
  EXPECT_EQ(sorted({1, 2, 3, 4}), (Ranking{{"file:///P1.jpg", 1.0},
                                           {"file:///P2.jpg", 0.5},
                                           {"file:///P3.jpg", 0.25},
                                           {"file:///P4.jpg", -1.0}}));
}

TEST_F(ImageSortingTest, OnlyTheWholePhotoAndTheNamedRegionCountAndCustomTagsNever) {
  // P5's only "a" comes from CustomTagger and is ignored, so P5 scores as if it lacked "a".
  EXPECT_EQ(sorted({5}), (Ranking{{"file:///P5.jpg", -1.0}}));
  EXPECT_EQ(sorted({6}), (Ranking{{"file:///P6.jpg", -1.0}}));
  // Once the face region is named for photo 6, its "b" counts and the score rises from -1.0 to
  // 0.0.
  EXPECT_EQ(sorted({6}, {{6, idOf(face)}}), (Ranking{{"file:///P6.jpg", 0.0}}));
  // Without names nothing divides: every photo scores 0.
  EXPECT_EQ(sorted({1}, {}, {}), (Ranking{{"file:///P1.jpg", 0.0}}));
}

TEST_F(ImageSortingTest, APhotoTheDatabaseDoesNotKnowFailsTheRequest) {
  // One unknown id among known ones fails the whole request, with status 1 and the map lookup's
  // message, instead of returning a partial ranking.
  EXPECT_EQ(statusOf(send(ImageSortingRequest({1, 99}, {}, {"a", "b"}))),
            Status(1, "map::at:  key not found"));
}

}  // namespace
}  // namespace qor::tessiv::testing
