// The photo queries: the keyword search and random pick with its count mode,
// the images reply they share with the searches, photos in a special state
// and error photos.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "QueryFixture.hpp"
#include "SearchRoutines.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"
#include "qor/tessiv/engine/messages/replies/ErrorImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegisteredImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetErrorImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesWithSpecialStatusRequest.hpp"
#include "qor/testing/Files.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine::messages;
using engine::AnnotationTermSimple;
using engine::ImagesSpecialStatus;
using engine::RetrievalSession;

// Wraps one annotation as a simple term for setAnnotations.
std::shared_ptr<engine::AnnotationTerm> term(std::string const& annotation) {
  return std::make_shared<AnnotationTermSimple>(annotation);
}

// Collects the URIs of a result list in reply order, repeats included.
std::vector<std::string> urisOf(ImagesReply::ImageResults const& list) {
  std::vector<std::string> uris;
  for (auto const& result : list) uris.push_back(result.registeredImage().fileUri());
  return uris;
}

class ImageQueryTest : public QueryTest {
 protected:
  // Writes a thresholds file whose re-sort threshold is `threshold`.
  std::string thresholdsFile(std::string const& threshold) const {
    std::string text = qor::testing::readFile(QOR_THRESHOLDS_FILE);
    std::string const open = "<retrieval_re_sort_threshold>";
    // The value runs from the end of the opening tag up to the next '<', and that span is replaced
    // by threshold; e.g. "0.001" yields ">0.001<". The tag is expected to be in the file.
    std::size_t const from = text.find(open) + open.size();
    text.replace(from, text.find('<', from) - from, threshold);
    // The file name carries the threshold, so each value gets its own file under folder.
    std::string const path = folder.file("thresholds-" + threshold + ".xml");
    std::ofstream(path) << text;
    return path;
  }
  // Re-sorting keyword results by the face descriptors, with that threshold
  // file (none: no thresholds for the feature).
  Handler& startReSorting(std::string const& threshold, std::uint32_t reSortLimit = 5000) {
    EngineSettings s = querySettings();
    s.tagReSortFeature = "FaceIdentityExtractor";
    s.reSortLimit = reSortLimit;
    if (!threshold.empty())
      s.thresholdsFiles = {{"FaceIdentityExtractor", thresholdsFile(threshold)}};
    return start(s);
  }
  // Photo a has "dog" (0.9) and two faces with descriptors, b "dog" (0.5)
  // and one face, c no tag; all with thumbnails.
  void storeDogs() {
    // Makes a face whose descriptor starts with its x, so the three faces of a and b all have
    // distinct descriptors.
    auto const face = [](int index, float x) {
      return StoredRegion{faceRegion(index, x, 0.1F, 0.2F),
                          {},
                          {engine::FeatureResult("FaceIdentityExtractor", {x, 0, 0, 0})}};
    };
    // a is tagged "dog" at 0.9 and b at 0.5, and the keyword tests expect a listed before b.
    storePhoto({"file:///a.jpg",
                1,
                {{wholeImageRegion(), {tag("dog", 0.9F)}}, face(0, 0.1F), face(1, 0.5F)},
                allPlugins(),
                {'A'}});
    storePhoto({"file:///b.jpg",
                2,
                {{wholeImageRegion(), {tag("dog", 0.5F)}}, face(0, 0.9F)},
                allPlugins(),
                {'B'}});
    // c has no tag and no custom id and only its whole-image region, which makes it the one
    // special-status photo.
    storePhoto({"file:///c.jpg", std::nullopt, {{wholeImageRegion()}}, allPlugins(), {'C'}});
  }
  static std::unique_ptr<GetImagesRequest> keyword(std::string const& annotation,
                                                   unsigned quantity) {
    // Keyword requests return custom ids but no thumbnails and are not randomized.
    auto request = std::make_unique<GetImagesRequest>(quantity, /*getThumbnail=*/false,
                                                      /*getCustomId=*/true, /*randomize=*/false);
    request->setAnnotations(term(annotation));
    return request;
  }
};

TEST_F(ImageQueryTest, AListNeedsATermOrRandomnessBeforeAnyDatabaseAccess) {
  start(querySettings());
  storeDogs();
  // With the photo table out of the way, any access would fail.
  db().exec("ALTER TABLE images RENAME TO images_elsewhere;");
  // Quantity 5 with no term and no randomness is refused with 106 while the photo table is
  // missing, so the check comes before any read.
  EXPECT_EQ(statusOf(send(GetImagesRequest(5, false, false, false))),
            (Status{106,
                    "You have to either specify at least one annotation or set 'randomize' to "
                    "true."}));
  db().exec("ALTER TABLE images_elsewhere RENAME TO images;");
  // The same request with quantity 0 is answered, with all three photos.
  Reply const all = send(GetImagesRequest(0, false, false, false));
  EXPECT_EQ(as<ImagesReply>(all).overallList().size(), 3u) << "quantity 0 lists every photo";
  // Two random photos, each with its thumbnail.
  Reply const two = send(GetImagesRequest(2, true, false, true));
  EXPECT_EQ(as<ImagesReply>(two).overallList().size(), 2u);
  EXPECT_EQ(as<ImagesReply>(two).thumbnails().size(), 2u);
}

TEST_F(ImageQueryTest, AnEmptyDatabaseAnswers128WhereMatchingPhotosGiveEmptyAnswers) {
  start(querySettings());
  Status const none{128, "No images are registered."};
  // Random, keyword and count requests all answer 128 on an empty library.
  EXPECT_EQ(statusOf(send(GetImagesRequest(5, false, false, true))), none);
  EXPECT_EQ(statusOf(send(*keyword("dog", 5))), none);
  EXPECT_EQ(statusOf(send(GetImagesRequest(true))), none);
  storeDogs();
  // Once photos exist, a term that no photo carries gives an empty list instead.
  Reply const nothing = send(*keyword("zebra", 5));
  EXPECT_TRUE(as<ImagesReply>(nothing).overallList().empty());
  GetImagesRequest count(true);
  count.setAnnotations(term("dog"));
  // The count-mode request counts a and b, the two photos tagged "dog".
  EXPECT_EQ(as<CountReply>(send(count)).count(), 2u);
}

TEST_F(ImageQueryTest, AdjacentRowsOfAPhotoCollapseAndQuantityZeroListsAll) {
  // Photo a came back once per face descriptor joined to its row. The re-sort
  // drops repeats among the rows it regroups, so it looks at the first row only.
  startReSorting("0.001", /*reSortLimit=*/1);
  storeDogs();
  // Quantity 0 gives the same two photos as quantity 5, each listed once, with both custom ids.
  for (unsigned quantity : {5u, 0u}) {
    Reply const reply = send(*keyword("dog", quantity));
    EXPECT_EQ(urisOf(as<ImagesReply>(reply).overallList()),
              (std::vector<std::string>{"file:///a.jpg", "file:///b.jpg"}))
        << "quantity " << quantity;
    EXPECT_EQ(as<ImagesReply>(reply).customIds(),
              (ImagesReply::CustomIds{{"file:///a.jpg", 1}, {"file:///b.jpg", 2}}));
  }
}

TEST_F(ImageQueryTest, ReSortThresholdsMustBeConfigured) {
  startReSorting("");
  storeDogs();
  // Without a thresholds file the re-sort is refused with 100, with the text naming
  // _getFeatureThresholds.
  EXPECT_EQ(statusOf(send(*keyword("dog", 5))),
            (Status{100,
                    "RequestHandler: _getFeatureThresholds: Bad configuration for feature type "
                    "FaceIdentityExtractor. Missing thesholds for feature"}));
  auto const withoutReSort = keyword("dog", 5);
  // Turning re-sort off for this request lets the same query answer with a and b.
  withoutReSort->setUseReSort(false);
  EXPECT_EQ(as<ImagesReply>(send(*withoutReSort)).overallList().size(), 2u);

  // A threshold of -1 in the file is refused as a missing re-sort threshold, with a text from the
  // request handler rather than from _getFeatureThresholds.
  startReSorting("-1");
  EXPECT_EQ(statusOf(send(*keyword("dog", 5))),
            (Status{100,
                    "RequestHandler: GetImagesRequest: Bad configuration for feature "
                    "FaceIdentityExtractor. Missing re-sort threshold"}));
}

TEST_F(ImageQueryTest, TheRepliesListsLimitsAndThumbnails) {
  // Rows: photo 1, 2, 1 again (not adjacent), and per feature photo 3 and 1.
  auto const rows = [](std::vector<std::pair<unsigned long long, float>> const& ids) {
    engine::database::operations::RetrievalResult result;
    for (auto const& [id, score] : ids) {
      std::string const uri = "file:///" + std::to_string(id) + ".jpg";
      result.elements().emplace_back(id, score, uri, 0, 0,
                                     engine::Thumbnail(uri, {static_cast<unsigned char>(id)}),
                                     std::vector<float>());
    }
    return result;
  };
  engine::FeatureResults const perFeature = {{"b", rows({{3, 0.3F}, {1, 0.1F}})}, {"a", rows({})}};
  // The limit 3 keeps all three overall rows, including the second, non-adjacent row for photo 1.
  // true asks for thumbnails, and the custom-id map is passed in as given.
  auto const reply = engine::_composeImagesReply(rows({{1, 0.5F}, {2, 0.25F}, {1, 0.5F}}),
                                                 perFeature, 3, true, {{"file:///9.jpg", 9}});
  EXPECT_EQ(urisOf(reply->overallList()),
            (std::vector<std::string>{"file:///1.jpg", "file:///2.jpg", "file:///1.jpg"}));
  EXPECT_DOUBLE_EQ(reply->overallList()[1].similarityValue(), 0.25);
  ASSERT_TRUE(reply->hasSpecificFeatureList());
  EXPECT_TRUE(reply->specificFeatureLists().at("a").empty()) << "an empty list is kept";
  EXPECT_EQ(urisOf(reply->specificFeatureLists().at("b")),
            (std::vector<std::string>{"file:///3.jpg", "file:///1.jpg"}));
  std::vector<std::string> thumbnails;
  for (auto const& thumbnail : reply->thumbnails()) thumbnails.push_back(thumbnail.fileUri());
  // Thumbnails are gathered across the overall and per-feature lists, one per photo: 1 and 2 from
  // the overall list, then 3 from list b.
  EXPECT_EQ(thumbnails,
            (std::vector<std::string>{"file:///1.jpg", "file:///2.jpg", "file:///3.jpg"}))
      << "one per photo over all lists";
  // The custom ids are passed through even though photo 9 is in no list.
  EXPECT_EQ(reply->customIds(), (ImagesReply::CustomIds{{"file:///9.jpg", 9}}));

  // A limit of 0 leaves the list empty here, unlike a request with quantity 0. No thumbnails are
  // asked for, and an empty id map gives no custom ids.
  auto const limited = engine::_composeImagesReply(rows({{1, 0.5F}, {2, 0.2F}}), {}, 0, false, {});
  EXPECT_TRUE(limited->overallList().empty());
  EXPECT_FALSE(limited->hasThumbnail());
  EXPECT_FALSE(limited->hasCustomIds());
}

TEST_F(ImageQueryTest, SpecialStatusAndErrorPhotos) {
  start(querySettings());
  storeDogs();
  storeErrorPhoto("file:///broken.jpg", engine::IMAGE_ERROR_NOT_READABLE);
  storeErrorPhoto("file:///missing.jpg", engine::IMAGE_ERROR_NOT_OPENABLE);

  Reply const untagged =
      send(GetImagesWithSpecialStatusRequest(ImagesSpecialStatus::NOT_ANNOTATED));
  EXPECT_EQ(as<RegisteredImagesReply>(untagged).registeredImageFileUris(),
            std::vector<std::string>{"file:///c.jpg"});
  EXPECT_TRUE(as<RegisteredImagesReply>(untagged).customIds().empty()) << "c has no custom id";
  // c is also the only photo stored with just its whole-image region.
  Reply const single = send(GetImagesWithSpecialStatusRequest(ImagesSpecialStatus::SINGLE_REGION));
  EXPECT_EQ(as<RegisteredImagesReply>(single).registeredImageFileUris(),
            std::vector<std::string>{"file:///c.jpg"});

  // Without a filter both error photos are listed; with NOT_READABLE only broken.jpg is.
  EXPECT_EQ(as<ErrorImagesReply>(send(GetErrorImagesRequest())).errorImages().size(), 2u);
  Reply const unreadable = send(GetErrorImagesRequest(engine::IMAGE_ERROR_NOT_READABLE));
  auto const& errors = as<ErrorImagesReply>(unreadable).errorImages();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].fileUri(), "file:///broken.jpg");
}

}  // namespace
}  // namespace qor::tessiv::testing
