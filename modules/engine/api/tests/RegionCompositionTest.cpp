// The replies that carry regions or face results, and the conversion of one
// segmentation region into an API shape.

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "composer/CompositionSupport.hpp"
#include "qor/tessiv/api/ApiResponseComposer.hpp"
#include "qor/tessiv/engine/messages/AllReplies.hpp"

namespace qor::tessiv::api {
namespace {

namespace msg = engine::messages;
namespace seg = algorithms::segmentation;
using engine::RegisteredImage;
using Shared = std::shared_ptr<seg::ImageRegion const>;
using testing::Status;
using testing::statusOf;

// Built from a point, a width and a height with no angle. The test expects the centre (0.25, 0.4),
// which is the point plus half the size: 0.1 + 0.3 / 2 and 0.2 + 0.4 / 2.
Shared upright() {
  return std::make_shared<seg::RectangularImageRegion>("Grid", 0, 0, seg::RegionPoint{0.1F, 0.2F},
                                                       0.3F, 0.4F);
}
// Built with an angle of 30. The test expects its point (0.5, 0.5) back unchanged as the centre.
Shared rotated() {
  return std::make_shared<seg::RectangularImageRegion>("Grid", 1, 1, seg::RegionPoint{0.5F, 0.5F},
                                                       0.2F, 0.1F, 30.0F);
}
// The face square is the same every time; only the region type and the angle vary.
Shared face(seg::RegionType type, float angle = 0.0F) {
  return std::make_shared<seg::FaceImageRegion>("Faces", 0, 0, seg::RegionPoint{0.4F, 0.4F}, 0.2F,
                                                0.2F, angle, type);
}
// Circles and polygons are region kinds the conversion refuses, used here to produce status 116.
Shared circle() {
  return std::make_shared<seg::CircularImageRegion>("Round", 0, 0, seg::RegionPoint{0.5F, 0.5F},
                                                    0.1F);
}
Shared polygon() {
  return std::make_shared<seg::PolygonalImageRegion>(
      "Shapes", 0, 0, std::vector<seg::RegionPoint>{{0.0F, 0.0F}, {1.0F, 0.0F}, {0.0F, 1.0F}});
}

// (centre x, centre y, width, height, angle) of an API rectangle.
std::vector<float> geometry(ImageRegion const& region) {
  // Throws std::bad_cast for anything that is not a Rectangle. Converted faces go through it too,
  // so they must derive from Rectangle for those checks to pass.
  auto const& r = dynamic_cast<Rectangle const&>(region);
  return {r.centerX, r.centerY, r.width, r.height, r.angle};
}

TEST(RegionConversionTest, RectanglesAndFacesKeepTheirValues) {
  using composition::convertImageRegion;
  auto const square = convertImageRegion(upright());
  // typeid compares exact dynamic types, so a subclass of Rectangle would fail here.
  EXPECT_EQ(typeid(*square), typeid(Rectangle));
  auto const g = geometry(*square);
  EXPECT_FLOAT_EQ(g[0], 0.25F);
  EXPECT_FLOAT_EQ(g[1], 0.4F);
  EXPECT_FLOAT_EQ(g[2], 0.3F);
  EXPECT_FLOAT_EQ(g[3], 0.4F);
  // Exact comparison: an upright rectangle gets an angle of exactly zero.
  EXPECT_EQ(g[4], 0.0F);
  // Unlike the upright case, the point given with an angle comes back as the centre with no
  // half-size offset.
  EXPECT_EQ(geometry(*convertImageRegion(rotated())),
            (std::vector<float>{0.5F, 0.5F, 0.2F, 0.1F, 30.0F}));

  // A face is a Face of face type = region type - 4, made as an OutputFace.
  for (auto const& [type, faceType] : {std::pair{seg::FACE_REGION_0, FaceType::FACE_0},
                                       std::pair{seg::FACE_REGION_1, FaceType::FACE_1},
                                       std::pair{seg::FACE_REGION_2, FaceType::FACE_2}}) {
    auto const converted = convertImageRegion(face(type));
    // The exact type must be OutputFace; the cast to Face on the next line then reads its face
    // type.
    EXPECT_EQ(typeid(*converted), typeid(composition::OutputFace));
    EXPECT_EQ(dynamic_cast<Face const&>(*converted).faceType, faceType);
  }
  // An angled face also keeps its point as the centre and its angle of 15.
  EXPECT_EQ(geometry(*convertImageRegion(face(seg::FACE_REGION_1, 15.0F))),
            (std::vector<float>{0.4F, 0.4F, 0.2F, 0.2F, 15.0F}));
}

TEST(RegionConversionTest, OtherRegionsAreRefusedByName) {
  using composition::convertImageRegion;
  // The refusal message names the region's class. A null pointer is reported under the base name
  // ImageRegion.
  std::pair<Shared, std::string> const cases[] = {
      {circle(), "CircularImageRegion"},
      {polygon(), "PolygonalImageRegion"},
      {nullptr, "ImageRegion"},
  };
  for (auto const& [region, name] : cases) {
    try {
      convertImageRegion(region);
      // Reached only if conversion returned. Any exception other than TessivException leaves the
      // test uncaught.
      ADD_FAILURE() << name << " was converted";
    } catch (error_handling::TessivException const& e) {
      EXPECT_EQ(
          Status(e.statusCode(), e.description()),
          Status(116, "ApiResponseComposer: is not implemented for this Region (" + name + ")"));
    }
  }
}

class RegionRepliesTest : public testing::ComposerTest {};

TEST_F(RegionRepliesTest, OneUnconvertibleRegionFailsTheWholeAnswer) {
  auto const raw = compose<RawRegionsResult>(
      msg::RawRegionsReply({{1, upright()}, {2, circle()}, {3, rotated()}}));
  // The circle between two convertible rectangles decides the status, and the message names its
  // class.
  EXPECT_EQ(
      statusOf(raw->status),
      Status(116, "ApiResponseComposer: is not implemented for this Region (CircularImageRegion)"));
  // Nothing partial is kept: the two rectangles that did convert are dropped too.
  EXPECT_TRUE(raw->regions.empty());

  auto const unregistered = compose<UnregisteredRegionsResult>(
      msg::UnregisteredRegionsReply({{"file:///a.jpg", {upright(), polygon()}}}));
  EXPECT_EQ(
      statusOf(unregistered->status),
      Status(116,
             "ApiResponseComposer: is not implemented for this Region (PolygonalImageRegion)"));
  EXPECT_TRUE(unregistered->unregisteredRegions.empty());

  msg::RegionsReply::Regions stored;
  // A null region in a stored list fails the same way as an unknown kind.
  stored[RegisteredImage("file:///a.jpg")]["Grid"] = {{1, upright()}, {2, nullptr}};
  auto const regions = compose<RegionsResult>(msg::RegionsReply(stored));
  EXPECT_EQ(regions->status.statusCode, 116u);
  EXPECT_TRUE(regions->regions.empty() && regions->singleImageRegions.empty());

  msg::RecommendedTagsReply tags;
  tags.addRecommendedTags({"file:///a.jpg", {{"Tagger", {{"Round", circle(), {}, 4}}}}});
  // Regions inside recommended tags go through the same conversion and fail the same way.
  EXPECT_EQ(compose<RecommendedTagsResult>(tags)->status.statusCode, 116u);

  // Whole answers convert.
  auto const good =
      compose<RawRegionsResult>(msg::RawRegionsReply({{1, upright()}, {3, rotated()}}));
  EXPECT_EQ(good->status.statusCode, 0u);
  EXPECT_EQ(good->regions.size(), 2u);
  auto const empty = compose<UnregisteredRegionsResult>(
      msg::UnregisteredRegionsReply({{"file:///none.jpg", std::vector<Shared>()}}));
  // A photo with no regions keeps its key, with an empty list.
  EXPECT_TRUE(empty->unregisteredRegions.at("file:///none.jpg").empty());
}

TEST_F(RegionRepliesTest, TheSingleImageMapRepeatsTheOnlyPhotosRegions) {
  msg::RegionsReply::Regions one;
  one[RegisteredImage("file:///a.jpg", 7)]["Grid"] = {{1, upright()}, {2, rotated()}};
  auto const single = compose<RegionsResult>(msg::RegionsReply(one));
  // With a custom id, the lists are keyed by id 7 and keep their order, so the second entry
  // carries region id 2.
  ASSERT_EQ(single->regionsCustomId.at(7).at("Grid").size(), 2u);
  EXPECT_EQ(single->regionsCustomId.at(7).at("Grid")[1].first, 2u);
  // The URI-keyed map stays empty for a photo that has a custom id.
  EXPECT_TRUE(single->regions.empty());
  // With exactly one photo, its per-name lists are also copied into singleImageRegions.
  EXPECT_EQ(single->singleImageRegions.at("Grid").size(), 2u);

  // Two photos, or one keyed each way: no single photo.
  msg::RegionsReply::Regions mixed = one;
  // The second photo has no custom id, so the answer now holds one photo keyed each way.
  mixed[RegisteredImage("file:///b.jpg")]["Grid"] = {{3, upright()}};
  auto const two = compose<RegionsResult>(msg::RegionsReply(mixed));
  // The photo without a custom id lands in the URI-keyed map.
  EXPECT_EQ(two->regions.count("file:///b.jpg"), 1u);
  EXPECT_TRUE(two->singleImageRegions.empty());
  msg::RegionsReply::Regions byUri;
  byUri[RegisteredImage("file:///b.jpg")]["Grid"] = {{3, upright()}};
  byUri[RegisteredImage("file:///c.jpg")]["Grid"] = {{4, upright()}};
  // Two URI-keyed photos still leave the single-photo map empty.
  EXPECT_TRUE(compose<RegionsResult>(msg::RegionsReply(byUri))->singleImageRegions.empty());
}

TEST_F(RegionRepliesTest, RecommendedTagsNameTheTaggerOfTheirList) {
  engine::LocalizedTaggingResults region{
      "Grid", upright(), {engine::TaggingResult("dog", 0.8F, "Inner")}, ~0ULL};
  msg::RecommendedTagsReply reply;
  reply.addRecommendedTags({"file:///a.jpg", {{"Outer", {region}}}});
  auto const tags = compose<RecommendedTagsResult>(reply);
  auto const& entry = tags->recommendedTags.at("file:///a.jpg").at("Outer").at(0);
  EXPECT_EQ(std::get<0>(entry), "Grid");
  EXPECT_EQ(std::get<2>(entry), -1);  // a region found now, not stored
  // The tagger in each triple is the key of its list, Outer, not the result's own Inner.
  EXPECT_EQ(std::get<3>(entry), (std::vector<TagTriple>{{"dog", "Outer", 0.8F}}));
  // The per-image list equals the tags of the single entry.
  EXPECT_EQ(tags->recommendedTagsPerImage.at("file:///a.jpg"), std::get<3>(entry));
}

class SimilarFacesTest : public RegionRepliesTest {
 protected:
  using Results = msg::SimilarFacesImagesReply::Results;
  using Registered = msg::SimilarFacesImagesReply::RegisteredImageResultLists;
  using Unregistered = msg::SimilarFacesImagesReply::UnregisteredImageResultLists;

  static Results match(std::string const& fileUri) {
    // One result for the given URI, with region ids 21 and 22 and value 0.5.
    return {engine::ImageRegionResult(RegisteredImage(fileUri), {21, 22}, 0.5)};
  }
};

TEST_F(SimilarFacesTest, TheOverallListHidesTheListsPerFace) {
  // Only the overall result list is set; the per-face maps start empty.
  msg::SimilarFacesImagesReply reply(match("file:///hit.jpg"));
  reply.setThumbnails({engine::Thumbnail("file:///hit.jpg", {9})});
  reply.setCustomIds({{"file:///hit.jpg", 5}});
  auto const faces = compose<SimilarFacesImagesResult>(reply);
  ASSERT_EQ(faces->overallResultList.size(), 1u);
  // A FaceMatch compares as (URI, value, region ids).
  EXPECT_EQ(faces->overallResultList[0],
            (SimilarFacesImagesResult::FaceMatch{"file:///hit.jpg", 0.5, {21, 22}}));
  EXPECT_TRUE(faces->registeredImageResultLists.empty() &&
              faces->registeredImageResultListsCustomId.empty() &&
              faces->unregisteredImageResultLists.empty());
  EXPECT_EQ(faces->thumbnails.at("file:///hit.jpg"), std::vector<unsigned char>{9});
  EXPECT_EQ(faces->customIds.at("file:///hit.jpg"), 5u);
}

TEST_F(SimilarFacesTest, ListsPerFaceAreKeyedAsTheFirstRegisteredExampleIsNamed) {
  Unregistered const drawn{
      {{engine::UnregisteredImage("file:///new.jpg"), 0}, match("file:///x.jpg")}};
  Registered byUri;
  // The registered example has no custom id, which makes the answer key its lists by URI.
  byUri[{RegisteredImage("file:///a.jpg"), 31}] = match("file:///y.jpg");
  Registered shapesOnRegistered;
  // A shape drawn on a registered photo that has custom id 4, index 1.
  shapesOnRegistered[{RegisteredImage("file:///a.jpg", 4), 1}] = match("file:///z.jpg");

  auto const keyedByUri = compose<SimilarFacesImagesResult>(
      msg::SimilarFacesImagesReply(byUri, shapesOnRegistered, drawn));
  // The first registered example decides the keying, here (URI, 31), and leaves the custom-id map
  // empty.
  EXPECT_EQ(keyedByUri->registeredImageResultLists.count({"file:///a.jpg", 31}), 1u);
  EXPECT_TRUE(keyedByUri->registeredImageResultListsCustomId.empty());
  // The shape on the registered photo joins the drawn one among the unregistered lists, giving two
  // entries.
  EXPECT_EQ(keyedByUri->unregisteredImageResultLists.size(), 2u);

  Registered byId;
  byId[{RegisteredImage("file:///a.jpg", 4), 31}] = match("file:///y.jpg");
  auto const keyedById = compose<SimilarFacesImagesResult>(
      msg::SimilarFacesImagesReply(byId, shapesOnRegistered, drawn));
  // Now the registered example carries custom id 4, so its list is keyed as (4, 31).
  EXPECT_EQ(keyedById->registeredImageResultListsCustomId.count({4, 31}), 1u);
  EXPECT_TRUE(keyedById->registeredImageResultLists.empty());
  // Regression: keyed by custom id, the lists of shapes drawn on registered
  // photos were dropped; they stay, under the photo's file URI.
  EXPECT_EQ(keyedById->unregisteredImageResultLists.count({"file:///new.jpg", 0}), 1u);
  // The shape list stays keyed by (file URI, 1) even though the photo has custom id 4.
  ASSERT_EQ(keyedById->unregisteredImageResultLists.count({"file:///a.jpg", 1}), 1u);
  EXPECT_EQ(std::get<0>(keyedById->unregisteredImageResultLists.at({"file:///a.jpg", 1}).at(0)),
            "file:///z.jpg");
}

}  // namespace
}  // namespace qor::tessiv::api
