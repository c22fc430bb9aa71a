// Photo reads run through the real transaction against a new database: each
// read returns what the fixture wrote, long URI lists go through the chunked
// form, and folders match exactly.

#include <algorithm>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/tessiv/engine/database/operations/CheckHasImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckImageExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckTableExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetErrorImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUriOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUrisByIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetIdsByFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageCountOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageDataOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesInDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesPluginsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesWithSpecialStatusOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetThumbnailsOperation.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/ErrorImagesResult.hpp"
#include "qor/tessiv/engine/database/results/ExistenceResult.hpp"
#include "qor/tessiv/engine/database/results/FileUrisByIdsResult.hpp"
#include "qor/tessiv/engine/database/results/FileUrisResult.hpp"
#include "qor/tessiv/engine/database/results/IdsByFileUrisResult.hpp"
#include "qor/tessiv/engine/database/results/ImageDataResult.hpp"
#include "qor/tessiv/engine/database/results/ImageIdsResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesAnalysisStatusResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesInDirectoryResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesPluginsResult.hpp"
#include "qor/tessiv/engine/database/results/RetrievalResult.hpp"
#include "qor/tessiv/engine/database/results/ThumbnailsResult.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine;
using namespace engine::database::operations;

// Ten photos in folders whose names trip an unescaped, case-insensitive LIKE.
class ImageReadCompositionTest : public SqlCompositionTest {
 protected:
  // The base SetUp runs first; the inserts below need its tables.
  void SetUp() override {
    SqlCompositionTest::SetUp();
    // Photo 1 has two regions and both plugins and is the only annotated photo (dog, by Tagger);
    // photos 2 and 3 have one region each and Seg only. Photos 9 and 10 have no custom id, and
    // only photos 1, 2, 5 and 10 have thumbnails.
    db().exec(
        "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES "
        "(1, 'file:///p/a.jpg', 10, 1),"
        "(2, 'file:///p/sub/b.jpg', 11, 0),"
        "(3, 'file:///p/a_b/c.jpg', 12, 1),"
        "(4, 'file:///p/axb/d.jpg', 13, 1),"
        "(5, 'file:///p/My%20Pics/e.jpg', 14, 1),"
        "(6, 'file:///p/My-other-20Pics/f.jpg', 15, 1),"
        "(7, 'file:///p/Raw/g.jpg', 16, 1),"
        "(8, 'file:///p/raw/h.jpg', 17, 1),"
        "(9, 'file:///p/win\\k.jpg', NULL, 2),"
        "(10, 'file:///q/a.jpg', NULL, 1);"
        "INSERT INTO thumbnails (image_id, thumbnail_data) VALUES "
        "(1, x'0102'), (2, x'03'), (5, x'05'), (10, x'0a');"
        "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
        "(1, 'Seg', 1, 0), (2, 'Tagger', 2, 1);"
        "INSERT INTO images_plugins_relations (image_id, plugin_id) VALUES "
        "(1, 1), (1, 2), (2, 1), (3, 1);"
        "INSERT INTO regions (id, region_number, region_data, region_type) VALUES "
        "(1, 0, 'whole', 1), (2, 1, 'part', 1);"
        "INSERT INTO region_relations (image_id, region_id, plugin_id) VALUES "
        "(1, 1, 1), (1, 2, 1), (2, 1, 1), (3, 1, 1);"
        "INSERT INTO annotations (id, annotation) VALUES (1, 'dog');"
        "INSERT INTO annotations_plugins_relations (annotation_id, plugin_id) VALUES (1, 2);"
        "INSERT INTO annotation_relations (image_id, region_id, annotation_id, plugin_id, "
        "confidence) VALUES (1, 1, 1, 2, 0.5);"
        "INSERT INTO error_images (file_uri, custom_id, error_code) VALUES "
        "('file:///e/1.jpg', 0, 1), ('file:///e/2.jpg', 40, 2);");
  }

  // Sorted, so cases can list URIs without depending on the order the query returns them.
  std::vector<std::string> inDirectory(std::string const& directory, bool recursive) {
    auto result =
        read<ImagesInDirectoryResult>(GetImagesInDirectoryOperation(directory, recursive));
    std::vector<std::string> uris = result.registeredImageFileUris();
    std::sort(uris.begin(), uris.end());
    return uris;
  }
};

// The folder was matched with an unescaped, case-insensitive LIKE: "a_b/"
// also listed "axb/", "My%20Pics/" listed other folders, "Raw/" listed
// "raw/", and a folder given without its final "/" listed nothing directly
// inside it.
TEST_F(ImageReadCompositionTest, FolderListingMatchesTheExactFolder) {
  struct Case {
    std::string directory;
    bool recursive;
    Rows expected;
  };
  std::vector<Case> const cases = {
      {"file:///p/a_b/", false, {"file:///p/a_b/c.jpg"}},
      {"file:///p/My%20Pics/", true, {"file:///p/My%20Pics/e.jpg"}},
      {"file:///p/Raw/", false, {"file:///p/Raw/g.jpg"}},
      {"file:///p/raw", false, {"file:///p/raw/h.jpg"}},
      {"file:///p/", false, {"file:///p/a.jpg"}},
      {"file:///p/s", true, {}},
      {"file:///q/", true, {"file:///q/a.jpg"}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(inDirectory(c.directory, c.recursive), c.expected) << c.directory;
  }
  EXPECT_EQ(inDirectory("file:///p/", true).size(), 9u);
}

TEST_F(ImageReadCompositionTest, ExistenceCountsAndSingleLookups) {
  // URIs compare case-sensitively: the spelling with "P" finds nothing.
  EXPECT_EQ(read<CountResult>(CheckImageExistenceOperation(std::string("file:///p/a.jpg"))).count(),
            1u);
  EXPECT_EQ(read<CountResult>(CheckImageExistenceOperation(std::string("file:///P/a.jpg"))).count(),
            0u);
  // A number selects by custom id: 14 is photo 5, while 99 belongs to no photo.
  EXPECT_EQ(read<CountResult>(CheckImageExistenceOperation(14ULL)).count(), 1u);
  EXPECT_EQ(read<CountResult>(CheckImageExistenceOperation(99ULL)).count(), 0u);
  // With neither URI nor custom id the refusal comes while composing, before anything runs.
  expectInvalidArgument(
      [&] { compose(CheckImageExistenceOperation(std::string())); },
      "QueryComposer for CheckImageExistenceOperation: given operation must contain either "
      "fileUri or customId");
  EXPECT_EQ(read<CountResult>(GetImageCountOperation()).count(), 10u);
  // The argument is the image id: 5 names photo 5, since no photo has custom id 5.
  EXPECT_EQ(read<FileUrisResult>(GetFileUriOperation(5)).elements(),
            Rows{"file:///p/My%20Pics/e.jpg"});
  EXPECT_TRUE(read<ExistenceResult>(CheckTableExistenceOperation("region_relations")).exists());
  // The name is looked up as written; the quotes in it do not widen the match, so no table is
  // found.
  EXPECT_FALSE(read<ExistenceResult>(CheckTableExistenceOperation("x' OR '1'='1")).exists());
  // With true, photos with analysis_status 0 do not count: after the update sets every status to 0
  // the answer turns false, while false still counts any photo.
  EXPECT_TRUE(read<ExistenceResult>(CheckHasImagesOperation(true)).exists());
  db().exec("UPDATE images SET analysis_status = 0");
  EXPECT_FALSE(read<ExistenceResult>(CheckHasImagesOperation(true)).exists());
  EXPECT_TRUE(read<ExistenceResult>(CheckHasImagesOperation(false)).exists());
}

TEST_F(ImageReadCompositionTest, AnalysisStatusPluginsAndErrorPhotos) {
  // Without an argument every photo is listed, including photo 9 with status 2 and the two photos
  // without custom id.
  auto const all = read<ImagesAnalysisStatusResult>(GetImagesAnalysisStatusOperation());
  EXPECT_EQ(all.imagesAnalysisStatus().size(), 10u);
  auto const one = read<ImagesAnalysisStatusResult>(
      GetImagesAnalysisStatusOperation(std::string("file:///p/sub/b.jpg")));
  ASSERT_EQ(one.imagesAnalysisStatus().size(), 1u);
  // customIds is keyed by URI: photo 2 maps to its custom id 11.
  EXPECT_EQ(one.customIds().at("file:///p/sub/b.jpg"), 11u);
  // 12ULL selects by custom id, yet the result is still keyed by URI, here photo 3's.
  auto const byId = read<ImagesAnalysisStatusResult>(GetImagesAnalysisStatusOperation(12ULL));
  EXPECT_EQ(byId.imagesAnalysisStatus().count("file:///p/a_b/c.jpg"), 1u);

  // Custom id 10 is photo 1 and the URI names photo 2; with the "Tagger" filter only photo 1
  // remains, as photo 2 ran only Seg.
  auto const plugins = read<ImagesPluginsResult>(GetImagesPluginsOperation(
      {RegisteredImage(10ULL), RegisteredImage(std::string("file:///p/sub/b.jpg"))}, {"Tagger"}));
  ASSERT_EQ(plugins.imagesPlugins().size(), 1u);
  EXPECT_EQ(plugins.imagesPlugins().at("file:///p/a.jpg").front().first, "Tagger");
  // Without arguments, each photo with some plugin relation is listed: photos 1, 2 and 3.
  EXPECT_EQ(read<ImagesPluginsResult>(GetImagesPluginsOperation()).imagesPlugins().size(), 3u);
  // Plugin names are checked while composing, so a quote is refused before anything runs.
  expectInvalidArgument([&] { compose(GetImagesPluginsOperation({}, {"Tag'ger"})); },
                        "QueryComposer: name not allowed in SQL: Tag'ger");

  EXPECT_EQ(read<ErrorImagesResult>(GetErrorImagesOperation()).elements().size(), 2u);
  // The filter keeps only rows with that error code, here the second error row, whose custom id 40
  // comes back as element 1.
  auto const errors =
      read<ErrorImagesResult>(GetErrorImagesOperation(IMAGE_ERROR_NOT_READABLE)).elements();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(std::get<0>(errors.front()), "file:///e/2.jpg");
  EXPECT_EQ(std::get<1>(errors.front()), 40u);
}

// The sample was drawn from all photos before the custom-id restriction, so
// a request for two photos among two allowed ones usually came back short.
TEST_F(ImageReadCompositionTest, RandomSampleWithThumbnailsRestrictsFirst) {
  // Twenty rounds, since a single draw could meet the restriction by chance.
  for (int round = 0; round < 20; ++round) {
    // Count off, quantity 2, thumbnail flag on, custom ids 10 and 14 (photos 1 and 5, both with
    // thumbnails); both must come back every round.
    auto const sample =
        read<RetrievalResult>(GetImagesOperation(false, 2, true, {10, 14})).elements();
    std::set<std::string> uris;
    for (auto const& row : sample) uris.insert(std::get<2>(row));
    ASSERT_EQ(uris, (std::set<std::string>{"file:///p/a.jpg", "file:///p/My%20Pics/e.jpg"}));
  }
  auto const withoutRestriction =
      read<RetrievalResult>(GetImagesOperation(false, 3, true, {})).elements();
  EXPECT_EQ(withoutRestriction.size(), 3u) << "three of the four photos with a thumbnail";
  // Here quantity 0 returns every matching row, unlike the keyword search; custom id 99 matches
  // nothing, leaving photo 2 alone.
  auto const plain = read<RetrievalResult>(GetImagesOperation(false, 0, false, {11, 99}));
  ASSERT_EQ(plain.elements().size(), 1u);
  EXPECT_EQ(std::get<2>(plain.elements().front()), "file:///p/sub/b.jpg");
  // Count mode counts only the restricted photos (custom ids 10 and 11 are photos 1 and 2), or all
  // ten photos when no restriction is given.
  EXPECT_EQ(read<CountResult>(GetImagesOperation(true, 0, false, {10, 11})).count(), 2u);
  EXPECT_EQ(read<CountResult>(GetImagesOperation(true, 0, false, {})).count(), 10u);
}

TEST_F(ImageReadCompositionTest, SpecialStatusPhotos) {
  // Collects the image ids (element 1) and sorts them, so the checks ignore row order.
  auto ids = [&](ImagesSpecialStatus status, std::vector<unsigned long long> const& restriction) {
    auto const result =
        read<ImageIdsResult>(GetImagesWithSpecialStatusOperation(status, restriction));
    std::vector<unsigned long long> out;
    for (auto const& row : result.elements()) out.push_back(std::get<1>(row));
    std::sort(out.begin(), out.end());
    return out;
  };
  // Photos 2 and 3 have one region relation each, photo 1 has two and photos 4 to 10 have none, so
  // only 2 and 3 count as single-region.
  EXPECT_EQ(ids(ImagesSpecialStatus::SINGLE_REGION, {}), (std::vector<unsigned long long>{2, 3}));
  // Custom ids 10 and 11 restrict to photos 1 and 2; photo 1 carries the dog tag, so only photo 2
  // is not annotated.
  EXPECT_EQ(ids(ImagesSpecialStatus::NOT_ANNOTATED, {10, 11}),
            (std::vector<unsigned long long>{2}));
  expectInvalidArgument(
      [&] {
        // A value cast from an integer that the composer does not handle is refused while
        // composing.
        compose(GetImagesWithSpecialStatusOperation(static_cast<ImagesSpecialStatus>(7), {}));
      },
      "QueryComposer for GetImagesWithSpecialStatusOperation: Unknown ImagesSpecialStatus");
}

TEST_F(ImageReadCompositionTest, IdTranslationsAndImageData) {
  // With true the numbers are custom ids; 99 matches no photo and is simply missing from the map,
  // with no error.
  auto const byCustomIds =
      read<FileUrisByIdsResult>(GetFileUrisByIdsOperation({10, 17, 99}, true)).fileUris();
  EXPECT_EQ(byCustomIds, (std::map<unsigned long long, std::string>{{10, "file:///p/a.jpg"},
                                                                    {17, "file:///p/raw/h.jpg"}}));
  // With false the numbers are image ids; photo 9's URI comes back with its backslash unchanged.
  auto const byImageIds =
      read<FileUrisByIdsResult>(GetFileUrisByIdsOperation({9}, false)).fileUris();
  EXPECT_EQ(byImageIds.at(9), "file:///p/win\\k.jpg");

  // Three photos by URI with both flags on; photo 1's row must carry custom id 10 as element 2 and
  // thumbnail bytes 1 and 2 as element 3.
  auto const data =
      read<ImageDataResult>(
          GetImageDataOperation(
              std::vector<std::string>{"file:///p/a.jpg", "file:///q/a.jpg", "file:///p/sub/b.jpg"},
              true, true))
          .elements();
  ASSERT_EQ(data.size(), 3u);
  for (auto const& row : data) {
    if (std::get<0>(row) == 1) {
      EXPECT_EQ(std::get<2>(row), 10u);
      EXPECT_EQ(std::get<3>(row), (std::vector<unsigned char>{1, 2}));
    }
  }
  // By image ids with both flags off, photos 3 and 4 both come back, though neither has a
  // thumbnail.
  EXPECT_EQ(read<ImageDataResult>(
                GetImageDataOperation(std::vector<unsigned long long>{3, 4}, false, false))
                .elements()
                .size(),
            2u);

  // Photo 10 by URI, and photos 5 and 4 by custom ids 14 and 13; photo 4 has no thumbnail, so only
  // two thumbnails come back.
  auto const thumbnails =
      read<ThumbnailsResult>(
          GetThumbnailsOperation({RegisteredImage(std::string("file:///q/a.jpg")),
                                  RegisteredImage(14ULL), RegisteredImage(13ULL)}))
          .elements();
  std::set<std::string> uris;
  for (auto const& thumbnail : thumbnails) uris.insert(thumbnail.fileUri());
  EXPECT_EQ(uris, (std::set<std::string>{"file:///q/a.jpg", "file:///p/My%20Pics/e.jpg"}));
  // An empty list gives an empty result rather than an error.
  EXPECT_TRUE(read<ThumbnailsResult>(GetThumbnailsOperation({})).elements().empty());
  // A list of 1000 entries, one over the limit, is refused while composing, even though every
  // entry names the same photo.
  expectInvalidArgument(
      [&] {
        compose(GetThumbnailsOperation(std::deque<RegisteredImage>(1000, RegisteredImage(1ULL))));
      },
      "QueryComposer(GetThumbnailsOperation): Limited to 999 registeredImages");
}

// Lists longer than one statement's 999 placeholders go through the
// connection's work table; every photo comes back once.
TEST_F(ImageReadCompositionTest, LongUriListsReturnEveryPhoto) {
  // Photos 100 to 1599 with custom ids 5000 to 6499; photo i's URI ends in i.jpg, so each check
  // can recover i from the URI alone.
  std::string insert = "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES ";
  std::vector<std::string> uris;
  std::vector<RegisteredImage> images;
  for (int i = 0; i < 1500; ++i) {
    std::string const uri = "file:///many/" + std::to_string(i) + ".jpg";
    uris.push_back(uri);
    images.emplace_back(uri);
    insert += std::string(i == 0 ? "" : ",") + "(" + std::to_string(100 + i) + ", '" + uri + "', " +
              std::to_string(5000 + i) + ", 1)";
  }
  db().exec(insert + ";");
  // One URI with no photo, making 1501 entries; it must simply be absent from every result.
  uris.push_back("file:///many/missing.jpg");
  images.emplace_back(uris.back());

  // Composing alone shows the long form: five queries for the 1501 URIs.
  EXPECT_EQ(compose(GetImageIdsOperation(images)).queries.size(), 5u);
  auto const ids = read<ImageIdsResult>(GetImageIdsOperation(images)).elements();
  ASSERT_EQ(ids.size(), 1500u);
  // i is parsed back from the URI, so for example the URI ending 1499.jpg must carry id 1599 and
  // custom id 6499.
  for (auto const& [uri, id, hasCustomId, customId] : ids) {
    int const i = std::stoi(uri.substr(std::string("file:///many/").size()));
    EXPECT_EQ(id, 100u + i);
    EXPECT_EQ(customId, 5000u + i);
  }
  // With true the map values are custom ids, with false image ids; the missing URI has no entry in
  // either.
  auto const customIds = read<IdsByFileUrisResult>(GetIdsByFileUrisOperation(uris, true)).ids();
  ASSERT_EQ(customIds.size(), 1500u);
  EXPECT_EQ(customIds.at("file:///many/1499.jpg"), 6499u);
  auto const imageIds = read<IdsByFileUrisResult>(GetIdsByFileUrisOperation(uris, false)).ids();
  ASSERT_EQ(imageIds.size(), 1500u);
  EXPECT_EQ(imageIds.at("file:///many/0.jpg"), 100u);
  // A second long read on the same connection starts from a fresh table.
  EXPECT_EQ(read<IdsByFileUrisResult>(GetIdsByFileUrisOperation(uris, false)).ids().size(), 1500u);

  // A short list by custom ids: 10 and 16 are photos 1 and 7.
  auto const byCustomId =
      read<ImageIdsResult>(GetImageIdsOperation({RegisteredImage(10ULL), RegisteredImage(16ULL)}));
  EXPECT_EQ(byCustomId.elements().size(), 2u);
}

}  // namespace
}  // namespace qor::tessiv::testing
