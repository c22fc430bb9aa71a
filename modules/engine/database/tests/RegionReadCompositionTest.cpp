// Region reads run through the real transaction against a new database.

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "SqlCompositionFixture.hpp"
#include "qor/tessiv/engine/database/operations/GetImageRegionIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageRegionInfosOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionCountOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsByIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsDetachmentsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsOperation.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/FileUriIdsResult.hpp"
#include "qor/tessiv/engine/database/results/IdsResult.hpp"
#include "qor/tessiv/engine/database/results/RawRegionsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionInfosResult.hpp"
#include "qor/tessiv/engine/database/results/RegionsDetachmentsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionsIdsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionsResult.hpp"

namespace qor::tessiv::testing {
namespace {

using namespace engine;
using namespace engine::database::operations;
using algorithms::segmentation::RegionType;

// Photo 1 (custom id 7) has the whole-image region 1 and two face regions 2
// and 3; photo 2 (no custom id) shares region 1 and has region 4. "dog" and
// "cat" are both on face region 2 of photo 1, "dog" alone on region 4.
class RegionReadCompositionTest : public SqlCompositionTest {
 protected:
  void SetUp() override {
    SqlCompositionTest::SetUp();
    // Region 1 is linked to both photos in region_relations, so reads that walk relations see five
    // rows although regions holds four. The row (1, 3, 2, 3, 0.6) gives region 3 "cat" alone,
    // which separates it from region 2 in the annotation filters below.
    db().exec(
        "INSERT INTO plugins (id, plugin_name, major_version, minor_version) VALUES "
        "(1, 'Whole', 1, 0), (2, 'Faces', 1, 0), (3, 'Tagger', 1, 0);"
        "INSERT INTO images (id, file_uri, custom_id, analysis_status) VALUES "
        "(1, 'file:///a.jpg', 7, 1), (2, 'file:///b.jpg', NULL, 1);"
        "INSERT INTO images_plugins_relations (image_id, plugin_id) VALUES "
        "(1, 1), (1, 2), (1, 3), (2, 1), (2, 2), (2, 3);"
        "INSERT INTO regions (id, region_number, region_data, region_type) VALUES "
        "(1, 0, 'whole', 1), (2, 0, 'face-a', 4), (3, 1, 'face-b', 6), (4, 0, 'face-c', 6);"
        "INSERT INTO region_relations (image_id, region_id, plugin_id) VALUES "
        "(1, 1, 1), (1, 2, 2), (1, 3, 2), (2, 1, 1), (2, 4, 2);"
        "INSERT INTO annotations (id, annotation) VALUES (1, 'dog'), (2, 'cat');"
        "INSERT INTO annotations_plugins_relations (annotation_id, plugin_id) VALUES (1, 3), "
        "(2, 3);"
        "INSERT INTO annotation_relations (image_id, region_id, annotation_id, plugin_id, "
        "confidence) VALUES (1, 2, 1, 3, 0.9), (1, 2, 2, 3, 0.8), (2, 4, 1, 3, 0.7), "
        "(1, 3, 2, 3, 0.6);"
        "INSERT INTO regions_detachments (image_id, region_data, region_type, plugin_id) VALUES "
        "(1, 'gone-face', 4, 2), (1, 'gone-whole', 1, 1), (2, 'other', 1, 1);");
  }

  // (file URI, region id) of a region-id read, sorted.
  Rows regionIds(GetRegionsIdsOperation const& operation) {
    // Each text keeps only the URI and region id; the custom id is dropped. Sorting makes the
    // comparison independent of the order in which the query returns rows.
    Rows out;
    auto const result = read<RegionsIdsResult>(operation);
    for (auto const& [uri, customId, regionId] : result.elements()) {
      out.push_back(uri + "#" + std::to_string(regionId));
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(RegionReadCompositionTest, RegionsOfPhotosWithEveryFilter) {
  std::vector<RegisteredImage> const both = {RegisteredImage(7ULL),
                                             RegisteredImage(std::string("file:///b.jpg"))};
  // Empty lists apply no filter: five rows, one per region_relations row, so region 1 counts once
  // for each photo.
  auto const all = read<RegionsResult>(GetRegionsOperation({}, {}, {}, {})).elements();
  EXPECT_EQ(all.size(), 5u);
  // Photo 1 is named by custom id and photo 2 by URI. The Faces relations are (1, 2), (1, 3) and
  // (2, 4), and tuple element 3 carries the segmenter name.
  auto const faces = read<RegionsResult>(GetRegionsOperation(both, {}, {"Faces"}, {})).elements();
  ASSERT_EQ(faces.size(), 3u);
  for (auto const& row : faces) EXPECT_EQ(std::get<3>(row), "Faces");

  // Every listed annotation must sit on the same region. Only region 2 of photo 1 has both dog and
  // cat; region 3 has cat alone and region 4 dog alone.
  EXPECT_EQ(regionIds(GetRegionsIdsOperation(both, {"dog", "cat"}, {}, {})),
            Rows{"file:///a.jpg#2"});
  EXPECT_EQ(regionIds(GetRegionsIdsOperation(both, {"dog"}, {}, {})),
            (Rows{"file:///a.jpg#2", "file:///b.jpg#4"}));
  // The repeated name counts twice toward the required matches, but a region holds dog only once,
  // so no region qualifies.
  EXPECT_EQ(regionIds(GetRegionsIdsOperation(both, {"dog", "dog"}, {}, {})), Rows{})
      << "an annotation given twice cannot be met by one region";
  // Listed types are alternatives: region 2 is stored with type 4, regions 3 and 4 with type 6,
  // and the two types cover all three regions.
  EXPECT_EQ(regionIds(GetRegionsIdsOperation(
                both, {}, {}, {RegionType::FACE_REGION_0, RegionType::FACE_REGION_2})),
            (Rows{"file:///a.jpg#2", "file:///a.jpg#3", "file:///b.jpg#4"}));
  // Photo, segmenter and type filters combine: photo 2 with Whole and the rectangular type leaves
  // only region 1, reached through photo 2's own relation.
  EXPECT_EQ(regionIds(GetRegionsIdsOperation({RegisteredImage(std::string("file:///b.jpg"))}, {},
                                             {"Whole"}, {RegionType::RECTANGULAR_REGION})),
            Rows{"file:///b.jpg#1"});

  // Region 2 also has cat but a different stored type, so only region 3 remains. The tuple holds
  // URI, custom id, region id, segmenter, region_number, region_data and region_type.
  auto const withData = read<RegionsResult>(
      GetRegionsOperation({RegisteredImage(7ULL)}, {"cat"}, {}, {RegionType::FACE_REGION_2}));
  ASSERT_EQ(withData.elements().size(), 1u);
  EXPECT_EQ(
      withData.elements().front(),
      (std::tuple<std::string, unsigned long long, unsigned long long, std::string, int,
                  std::string, unsigned int>{"file:///a.jpg", 7, 3, "Faces", 1, "face-b", 6}));
  // A quote in a segmenter name is rejected while composing, before any SQL reaches the database.
  expectInvalidArgument([&] { compose(GetRegionsOperation({}, {}, {"Fa'ces"}, {})); },
                        "QueryComposer: name not allowed in SQL: Fa'ces");
}

// More than 999 photos go through the work table; the regions of the two
// real photos come back exactly once.
TEST_F(RegionReadCompositionTest, LongPhotoListsReturnEveryRegion) {
  std::vector<RegisteredImage> images;
  for (int i = 0; i < 1200; ++i) {
    images.emplace_back(std::string("file:///none/" + std::to_string(i) + ".jpg"));
  }
  // Photo 7 goes to index 500 and photo b to index 1201 of the 1202 entries, so one real photo
  // lies past the first 999.
  images.insert(images.begin() + 500, RegisteredImage(7ULL));
  images.emplace_back(std::string("file:///b.jpg"));
  // The long list makes the composer emit five queries, and that count is pinned here.
  EXPECT_EQ(compose(GetRegionsIdsOperation(images, {"dog"}, {}, {})).queries.size(), 5u);
  EXPECT_EQ(regionIds(GetRegionsIdsOperation(images, {"dog"}, {}, {})),
            (Rows{"file:///a.jpg#2", "file:///b.jpg#4"}));
  // The count is the same five as with no photo filter, so the work table adds no duplicate rows.
  EXPECT_EQ(read<RegionsResult>(GetRegionsOperation(images, {}, {}, {})).elements().size(), 5u);
}

TEST_F(RegionReadCompositionTest, RegionIdsCountsAndLookups) {
  // Five is the number of region_relations rows, not the four rows of the regions table.
  EXPECT_EQ(read<CountResult>(GetRegionCountOperation()).count(), 5u);
  auto ids = [&](GetRegionIdsOperation const& operation) {
    auto out = read<IdsResult>(operation).elements();
    std::sort(out.begin(), out.end());
    return out;
  };
  using Ids = std::vector<unsigned long long>;
  // a.jpg by URI with Faces gives regions 2 and 3; the same photo by custom id 7 with Whole gives
  // region 1.
  EXPECT_EQ(ids(GetRegionIdsOperation(RegisteredImage(std::string("file:///a.jpg")), "Faces")),
            (Ids{2, 3}));
  EXPECT_EQ(ids(GetRegionIdsOperation(RegisteredImage(7ULL), "Whole")), (Ids{1}));
  // Without a photo, region 1, which Whole links to both photos, comes back once.
  EXPECT_EQ(ids(GetRegionIdsOperation("Whole")), (Ids{1}));
  EXPECT_EQ(ids(GetRegionIdsOperation("Faces")), (Ids{2, 3, 4}));

  // Each element pairs a URI with a region id for every photo the segmenter touched, and sorting
  // orders them by URI, then id.
  auto pairs = read<FileUriIdsResult>(GetImageRegionIdsOperation("Faces")).elements();
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, (std::vector<std::pair<std::string, unsigned long long>>{
                       {"file:///a.jpg", 2}, {"file:///a.jpg", 3}, {"file:///b.jpg", 4}}));

  // Id 99 has no row and is left out without error; the expectation takes the second sorted row to
  // be region 3.
  auto regions = read<RawRegionsResult>(GetRegionsByIdsOperation({3, 1, 99})).elements();
  std::sort(regions.begin(), regions.end());
  ASSERT_EQ(regions.size(), 2u);
  EXPECT_EQ(std::get<1>(regions[1]), "face-b");
  EXPECT_TRUE(read<RawRegionsResult>(GetRegionsByIdsOperation({})).elements().empty());
}

TEST_F(RegionReadCompositionTest, SegmentersOfPhotoRegionsAndRemovedRegions) {
  RegisteredImage const b(std::string("file:///b.jpg"));
  // Photo 2 is asked for twice with different regions, and photo 1 by its custom id.
  auto infos = read<RegionInfosResult>(
                   GetImageRegionInfosOperation({{b, 1}, {RegisteredImage(7ULL), 3}, {b, 4}}))
                   .elements();
  std::sort(infos.begin(), infos.end());
  using Info = std::tuple<std::string, unsigned long long, unsigned long long, std::string>;
  // Photo 2 has no custom id and reports 0 in that column.
  EXPECT_EQ(infos, (std::vector<Info>{
                       {"file:///a.jpg", 7, 3, "Faces"},
                       {"file:///b.jpg", 0, 1, "Whole"},
                       {"file:///b.jpg", 0, 4, "Faces"},
                   }));
  EXPECT_TRUE(read<RegionInfosResult>(GetImageRegionInfosOperation({})).elements().empty());

  // Element 1 is the removed region's data and element 3 its segmenter name.
  auto removed = [&](RegisteredImage const& image, std::string const& segmenter) {
    Rows out;
    auto const result =
        read<RegionsDetachmentsResult>(GetRegionsDetachmentsOperation(image, segmenter));
    for (auto const& row : result.elements()) {
      out.push_back(std::get<1>(row) + "/" + std::get<3>(row));
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  // Only photo 1's Faces detachment matches: "gone-whole" belongs to another segmenter and "other"
  // to photo 2.
  EXPECT_EQ(removed(RegisteredImage(7ULL), "Faces"), Rows{"gone-face/Faces"});
  // An empty segmenter name lifts the segmenter filter, and naming the photo by URI reaches the
  // same rows as its custom id.
  EXPECT_EQ(removed(RegisteredImage(std::string("file:///a.jpg")), ""),
            (Rows{"gone-face/Faces", "gone-whole/Whole"}));
}

}  // namespace
}  // namespace qor::tessiv::testing
