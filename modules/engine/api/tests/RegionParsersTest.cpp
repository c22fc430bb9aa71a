// Region shapes, recommended tags, region queries, the similarity and face
// searches and the distance limits.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ParserTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/engine/messages/requests/AddRegionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CompleteImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConvertDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarFacesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"

namespace qor::tessiv::api {
namespace region_parsers_test {

using algorithms::segmentation::FaceImageRegion;
using algorithms::segmentation::RectangularImageRegion;
using testing::namesOf;
using testing::refusalOf;
using Shape = std::shared_ptr<ImageRegion>;
using Strings = std::vector<std::string>;

// One parser serves every test; it is const, so each parse call must be a const method and no test
// can change its state for the others.
const ApiRequestParser kParser;
const std::string kA = "file:///a.jpg";
const std::string kB = "file:///b.jpg";
// The refusal expected whenever the parser meets a shape it cannot convert; the tests below show
// that this covers an unknown subclass such as Circle and a null pointer in every request that
// carries a region.
const std::string kNotImplemented = "100 given ImageRegion not implemented";

// A region shape that is neither a rectangle nor a face.
class Circle : public ImageRegion {};

// The framework region that recommended tags make of `shape` (indices 10001,
// 0), set on the one registered photo.
algorithms::segmentation::ImageRegion const* taggedRegion(Shape const& shape) {
  // Static so that the request outlives the call: the returned raw pointer points into this
  // request's first registered image, and a local request would be destroyed on return. Each call
  // replaces the stored request, so a pointer from an earlier call may stop being valid after the
  // next call.
  static std::shared_ptr<engine::messages::GetRecommendedTagsRequest> request;
  // One registered photo (kA), no unregistered ones, CALCULATE mode and no tagger types, so only
  // the shape differs from one call to the next.
  GetRecommendedTagsData data({kA}, {}, RecommendedTagsMode::CALCULATE, {});
  data.setImageRegion(kA, shape);
  request = kParser.parseGetRecommendedTagsData(data);
  // at(0) throws if parsing produced no registered image, so a missing photo fails loudly rather
  // than reading past the end.
  return request->imagesToTag().registeredImages().at(0).imageRegion().get();
}

// The same two numbers are stored crosswise: a rectangle gets local 10001 and global 0, while a
// face gets local 0 and global 10001.
TEST(RegionShapes, RectanglesAndFacesTakeTheIndicesInOppositeOrder) {
  auto const* rectangle = dynamic_cast<RectangularImageRegion const*>(
      taggedRegion(std::make_shared<Rectangle>(0.1f, 0.2f, 0.4f, 0.6f)));
  ASSERT_NE(rectangle, nullptr);
  EXPECT_EQ(rectangle->getLocalIndex(), 10001);
  EXPECT_EQ(rectangle->getGlobalIndex(), 0);
  // Recommended tags data names no segmenter, so the converted rectangle carries an empty
  // segmenter name.
  EXPECT_EQ(rectangle->getSegmenter(), "");

  auto const* face = dynamic_cast<FaceImageRegion const*>(
      taggedRegion(std::make_shared<Face>(0.1f, 0.2f, 0.4f, 0.6f, FaceType::FACE_0)));
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->getLocalIndex(), 0);
  EXPECT_EQ(face->getGlobalIndex(), 10001);
  EXPECT_EQ(face->getRegionType(), algorithms::segmentation::FACE_REGION_0);
  // A Face built without a type argument comes out as FACE_REGION_2, whereas an explicit FACE_0
  // maps to FACE_REGION_0.
  EXPECT_EQ(dynamic_cast<FaceImageRegion const&>(
                *taggedRegion(std::make_shared<Face>(0.1f, 0.2f, 0.4f, 0.6f)))
                .getRegionType(),
            algorithms::segmentation::FACE_REGION_2);
}

// An angle of 0.0000005 still counts as upright, and then the centre is turned into the corner:
// centre (0.5, 0.5) with width 0.2 and height 0.4 gives upper-left (0.5 − 0.1, 0.5 − 0.2) = (0.4,
// 0.3). With an angle of 0.1 the shape is rotated, so the centre, angle and height are kept as
// given.
TEST(RegionShapes, UprightShapesGiveTheCornerRotatedOnesTheCentre) {
  auto const* upright = dynamic_cast<RectangularImageRegion const*>(
      taggedRegion(std::make_shared<Rectangle>(0.5f, 0.5f, 0.2f, 0.4f, 0.0000005f)));
  ASSERT_NE(upright, nullptr);
  EXPECT_FALSE(upright->isRotated());
  EXPECT_FLOAT_EQ(upright->getUpperLeft().first, 0.4f);
  EXPECT_FLOAT_EQ(upright->getUpperLeft().second, 0.3f);

  auto const* turned = dynamic_cast<FaceImageRegion const*>(
      taggedRegion(std::make_shared<Face>(0.5f, 0.5f, 0.2f, 0.4f, 0.1f)));
  ASSERT_NE(turned, nullptr);
  EXPECT_FLOAT_EQ(turned->getAngle(), 0.1f);
  EXPECT_FLOAT_EQ(turned->getCenter().first, 0.5f);
  EXPECT_FLOAT_EQ(turned->getHeight(), 0.4f);
}

// FaceType 3 has no known mapping and fails with code 2, while a shape class the parser does not
// know fails with code 100 (kNotImplemented).
TEST(RegionShapes, UnknownFaceTypesAndShapesAreRefused) {
  EXPECT_EQ(
      refusalOf([] {
        taggedRegion(std::make_shared<Face>(0.1f, 0.2f, 0.4f, 0.6f, static_cast<FaceType>(3)));
      }),
      "2 ApiResponseComposer: can not convert FaceType to RegionType");
  EXPECT_EQ(refusalOf([] { taggedRegion(std::make_shared<Circle>()); }), kNotImplemented);
}

// A null region pointer in the request data was dereferenced and ended the
// process; it is refused like a shape the parser does not know.
TEST(RegionShapes, NullShapesAreRefusedWherever) {
  const Shape none;
  // Each case pairs a label with a call that places the null shape in one request kind and field;
  // the label is streamed into any failure so the broken case can be found.
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"registration",
       [&] {
         RegisterImagesData data({kA});
         data.setUnregisteredImageRegion(kA, none);
         kParser.parseRegisterImagesData(data);
       }},
      {"completion",
       [&] {
         CompleteImagesData data({kA});
         data.setRegisteredImageRegion(kA, none);
         kParser.parseCompleteImagesData(data);
       }},
      {"update",
       [&] {
         UpdateImagesData data({kA});
         data.setImageRegion(kA, none);
         kParser.parseUpdateImagesData(data);
       }},
      {"recommended tags, registered", [&] { taggedRegion(none); }},
      {"recommended tags, analysed in place",
       [&] {
         GetRecommendedTagsData data({kA}, {}, RecommendedTagsMode::CALCULATE, {});
         // kB is the photo analysed in place of registered kA, so here the null region sits on the
         // analysed photo rather than on the registered one.
         data.setFileUrisToAnalyze({{kA, kB}});
         data.setImageRegion(kB, none);
         kParser.parseGetRecommendedTagsData(data);
       }},
      {"recommended tags, unregistered",
       [&] {
         // Here kB is only an unregistered photo, and no photo is registered.
         GetRecommendedTagsData data({}, {kB}, RecommendedTagsMode::CALCULATE, {});
         data.setImageRegion(kB, none);
         kParser.parseGetRecommendedTagsData(data);
       }},
      {"added region", [&] { kParser.parseAddRegionData(AddRegionData(kA, none, "S")); }},
      {"similar faces",
       [&] {
         // The null shape sits under region key 1 of the unregistered photo kB, with no given
         // custom ids.
         kParser.parseGetSimilarFacesData(
             GetSimilarFacesData(1, 0.5f, SimilarFacesConjunction::AND, false, false, "S", "F",
                                 Strings{kB}, {{kB, {{1, none}}}}, false, nullptr, nullptr, {}));
       }},
  };
  for (auto const& [what, call] : cases) {
    // refusalOf runs the call and yields its refusal text, so each case must be refused with the
    // same code 100 message.
    EXPECT_EQ(refusalOf(call), kNotImplemented) << what;
  }
}

TEST(RecommendedTagsParser, PhotosAreBuiltBeforeTheModeIsChecked) {
  // The data has both an unknown mode (4) and, on the next line, an unknown shape. The shape
  // refusal wins, which shows that photos are converted before the mode. Once the regions are
  // cleared, the mode refusal (code 2) appears.
  GetRecommendedTagsData data({kA}, {kB}, static_cast<RecommendedTagsMode>(4), {"T"});
  data.setImageRegion(kB, std::make_shared<Circle>());
  EXPECT_EQ(refusalOf([&] { kParser.parseGetRecommendedTagsData(data); }), kNotImplemented);
  data.imageRegions.clear();
  EXPECT_EQ(refusalOf([&] { kParser.parseGetRecommendedTagsData(data); }),
            "2 ApiResponseComposer: can not convert RecommendedTagsMode");

  GetRecommendedTagsData analysed({kA}, {kB}, RecommendedTagsMode::READ, {"T"});
  // The preview is analysed in place of registered kA; its orientation and three bytes must travel
  // with it into the request.
  analysed.setFileUrisToAnalyze({{kA, "file:///preview.jpg"}});
  analysed.setImageProperties("file:///preview.jpg",
                              ImageProperties(ExifOrientation::LEFT_TOP, false));
  analysed.setImageData("file:///preview.jpg", {1, 2, 3});
  analysed.setImageData(kB, {4});
  auto const request = kParser.parseGetRecommendedTagsData(analysed);
  EXPECT_EQ(request->mode(), engine::RecommendedTagsMode::READ);
  EXPECT_EQ(request->taggerTypes(), Strings{"T"});
  // The minimum preview size stays absent until it is set, as the end of this test checks.
  EXPECT_FALSE(request->hasMinimumPreviewSquarePixel());
  ASSERT_EQ(request->imagesToAnalyze().size(), 1u);
  auto const& [registered, preview] = *request->imagesToAnalyze().begin();
  EXPECT_EQ(testing::nameOf(registered), kA);
  EXPECT_EQ(testing::nameOf(preview), "file:///preview.jpg");
  EXPECT_EQ(preview.imageData().size(), 3u);
  EXPECT_EQ(preview.imageProperties().exifOrientation(), engine::EXIF_ORIENTATION_LEFT_TOP);
  // Bytes go only with photos analysed in place of registered ones.
  EXPECT_FALSE(request->imagesToTag().unregisteredImages().at(0).hasImageData());

  // Once set, the value reaches the request unchanged as an unsigned number.
  analysed.setMinimumPreviewSquarePixel(4096);
  EXPECT_EQ(kParser.parseGetRecommendedTagsData(analysed)->minimumPreviewSquarePixel(), 4096u);
}

TEST(RegionQueryParsers, CustomIdsOutrankFileUris) {
  // Custom id 7 and file URI kA are both present, but only "#7" reaches the request, so custom ids
  // replace file URIs here. Region type 42 has no named value, yet it passes through with its raw
  // number instead of being refused.
  GetRegionsData data(std::vector<unsigned long long>{7}, {"sky"}, {"S"},
                      {RegionType::FACE_1, static_cast<RegionType>(42)});
  data.fileUris = {kA};
  auto const regions = kParser.parseGetRegionsData(data);
  EXPECT_EQ(namesOf(regions->registeredImages()), Strings{"#7"});
  EXPECT_EQ(regions->annotations(), Strings{"sky"});
  EXPECT_EQ(regions->segmenterTypes(), Strings{"S"});
  ASSERT_EQ(regions->regionTypes().size(), 2u);
  EXPECT_EQ(regions->regionTypes()[0], algorithms::segmentation::FACE_REGION_1);
  EXPECT_EQ(static_cast<int>(regions->regionTypes()[1]), 42);

  // With only a file URI, that URI becomes the registered image. Empty annotations mean the
  // request reports having none.
  auto const ids = kParser.parseGetRegionsIdsData(GetRegionsIdsData(kA, {}, {}, {}));
  EXPECT_EQ(namesOf(ids->registeredImages()), Strings{kA});
  EXPECT_FALSE(ids->hasAnnotations());
}

TEST(SimilarityParsers, ADescriptorNeedsExactlyOneFeatureType) {
  // A search by a descriptor of two floats with one feature type ("F"). The request then holds the
  // feature data and no example images, a limit of 5 and bitcodes switched on.
  GetSimilarImagesData data(5, true, true, false, "S", "F", {0.5f, 0.25f}, nullptr, 0.3f, {4});
  data.registeredImageFileUris = {kA};
  auto const byDescriptor = kParser.parseGetSimilarImagesData(data);
  EXPECT_TRUE(byDescriptor->positiveExampleImages().empty());
  EXPECT_EQ(byDescriptor->positiveExampleFeatureData(), (std::vector<float>{0.5f, 0.25f}));
  EXPECT_EQ(byDescriptor->featureTypes(), Strings{"F"});
  EXPECT_EQ(byDescriptor->limit(), 5u);
  EXPECT_TRUE(byDescriptor->useBitcodes());
  EXPECT_FALSE(byDescriptor->getCustomId());
  // The one registered file URI becomes the single image to search.
  EXPECT_EQ(byDescriptor->searchImages().size(), 1u);

  // A second feature type makes the same descriptor search fail with code 100.
  data.featureTypes = {"F", "G"};
  EXPECT_EQ(refusalOf([&] { kParser.parseGetSimilarImagesData(data); }),
            "100 search with FeatureData is implemented only for exactly one FeatureType");

  // For the count request, the registered examples come out as file URIs first and then custom ids
  // (kA, "#7"). kB's two bytes become the unregistered example's data, and the 0.4 limit is keyed
  // by the feature type "F".
  GetSimilarImagesCountData count(false, "S", Strings{kA}, Strings{kB}, {{kB, {9, 9}}},
                                  AnnotationTerm::createFromAnnotations({"sky"}, true, {}, true),
                                  "F", 0.4f, {});
  count.registeredImageCustomIds = {7};
  auto const counted = kParser.parseGetSimilarImagesCountData(count);
  EXPECT_TRUE(counted->getCount());
  EXPECT_EQ(namesOf(counted->positiveExampleImages().registeredImages()), (Strings{kA, "#7"}));
  EXPECT_EQ(counted->positiveExampleImages().unregisteredImages().at(0).imageData().size(), 2u);
  EXPECT_EQ(counted->distanceLimits().at("F"), 0.4f);
  EXPECT_EQ(counted->annotations()->toString(), "sky");
  EXPECT_FALSE(counted->hasSearchImages());
}

TEST(FaceSearchParser, GivenShapesAreCountedAcrossThePhotos) {
  auto face = [](float x) {
    return std::make_shared<Face>(x, 0.25f, 0.25f, 0.25f, FaceType::FACE_0);
  };
  // Registered photos kA and kB plus custom id 7, and unregistered c.jpg and d.jpg. Stored region
  // ids are 41 on kB and 40 on custom id 7; given shapes are on kA, kB and c.jpg. The restriction
  // ids {8, 8} keep their duplicate, and the null region annotation leaves hasRegionAnnotations
  // false.
  GetSimilarFacesData data(3, 0.5f, SimilarFacesConjunction::OR, true, false, "Faces", "F",
                           Strings{kA, kB}, Strings{"file:///c.jpg", "file:///d.jpg"}, {{kB, {41}}},
                           {{kA, {{5, face(0.125f)}, {2, face(0.25f)}}},
                            {kB, {{1, face(0.375f)}, {9, face(0.5f)}}},
                            {"file:///c.jpg", {{0, face(0.625f)}}}},
                           true, nullptr,
                           AnnotationTerm::createFromAnnotations({"a"}, true, {}, true), {8, 8});
  data.registeredImageCustomIds = {7};
  data.registeredImageRegionsByCustomId = {{7, {40}}};
  auto const request = kParser.parseGetSimilarFacesData(data);
  // The custom id comes before the file URIs in the registered list.
  EXPECT_EQ(namesOf(request->registeredImages()), (Strings{"#7", kA, kB}));
  // The unregistered photos do not appear as plain unregistered images; c.jpg, the only one with
  // given shapes, appears among the unregistered image regions.
  EXPECT_TRUE(request->unregisteredImages().empty());
  // One entry for kB's stored id 41 and one for custom id 7's id 40.
  EXPECT_EQ(request->registeredImageRegions().size(), 2u);
  EXPECT_EQ(request->conjunction(), engine::SimilarFacesConjunction::OR);
  EXPECT_TRUE(request->preprocessUnregisteredRegions());
  EXPECT_FALSE(request->hasRegionAnnotations());
  EXPECT_TRUE(request->hasAnnotations());
  EXPECT_EQ(request->restrictionCustomIds().size(), 2u);

  // (first, second) = (10001 + k, k) in photo order, then region-key order; a
  // face takes them as (global, local).
  std::vector<std::pair<int, int>> indices;
  // Every face is built with a distinct upper-left x, so the recorded x shows which given face
  // each converted region came from.
  std::vector<float> order;
  auto collect = [&](auto const& regionsByImage) {
    for (auto const& [image, regions] : regionsByImage) {
      for (auto const& [key, region] : regions) {
        auto const& converted = dynamic_cast<FaceImageRegion const&>(*region);
        indices.emplace_back(converted.getGlobalIndex(), converted.getLocalIndex());
        order.push_back(converted.getUpperLeft().first);
        EXPECT_EQ(converted.getSegmenter(), "Faces");
      }
    }
  };
  // Registered photos are collected before unregistered ones, and the counter runs on across both.
  // kA's keys 2 and 5 get k = 0 and 1, kB's keys 1 and 9 get 2 and 3, and c.jpg's key 0 gets 4.
  collect(request->registeredImageUnregisteredRegions());
  collect(request->unregisteredImageRegions());
  EXPECT_EQ(indices, (std::vector<std::pair<int, int>>{
                         {10001, 0}, {10002, 1}, {10003, 2}, {10004, 3}, {10005, 4}}));
  EXPECT_EQ(order, (std::vector<float>{0.25f, 0.125f, 0.375f, 0.5f, 0.625f}));
  EXPECT_EQ(request->unregisteredImageRegions().size(), 1u);
}

// Raw numbers so that out-of-range values can be cast into the enums; outcome is either the
// expected refusal or "accepted".
struct LimitCase {
  std::uint32_t level;
  std::uint32_t application;
  std::string outcome;
};

TEST(DistanceLimitParsers, LevelThenApplicationAreChecked) {
  // The level is checked before the application: {4, 9} reports only the level. 0xffffffff is
  // printed as -1, so the message shows the level as a signed 32-bit value.
  const std::vector<LimitCase> cases = {
      {1, 0, "accepted"},
      {3, 2, "accepted"},
      {0, 0, "100 GetDistanceLimitData: Unknown DistanceLimitLevel: 0"},
      {4, 9, "100 GetDistanceLimitData: Unknown DistanceLimitLevel: 4"},
      {0xffffffffu, 0, "100 GetDistanceLimitData: Unknown DistanceLimitLevel: -1"},
      {2, 3, "100 GetDistanceLimitData: Unknown DistanceLimitApplication: 3"},
  };
  for (auto const& c : cases) {
    const GetDistanceLimitData data("F", static_cast<DistanceLimitLevel>(c.level), true,
                                    static_cast<DistanceLimitApplication>(c.application));
    EXPECT_EQ(refusalOf([&] { kParser.parseGetDistanceLimitData(data); }), c.outcome)
        << c.level << " " << c.application;
  }
  auto const limit = kParser.parseGetDistanceLimitData(GetDistanceLimitData(
      "F", DistanceLimitLevel::RESTRICTIVE, true, DistanceLimitApplication::TEXT_RETRIEVAL));
  EXPECT_EQ(limit->distanceLimitLevel(), utility::DistanceLimitLevel::RESTRICTIVE);
  EXPECT_EQ(limit->distanceLimitApplication(), utility::DistanceLimitApplication::TEXT_RETRIEVAL);
  EXPECT_TRUE(limit->withBitcodes());

  // Conversion checks the application with its own message prefix; this request carries no level
  // to check.
  EXPECT_EQ(refusalOf([] {
              kParser.parseConvertDistanceLimitData(ConvertDistanceLimitData(
                  0.5f, true, "F", false, static_cast<DistanceLimitApplication>(3)));
            }),
            "100 ConvertDistanceLimitData: Unknown DistanceLimitApplication: 3");
  auto const conversion = kParser.parseConvertDistanceLimitData(
      ConvertDistanceLimitData(0.5f, true, "F", false, DistanceLimitApplication::IMAGE_CLUSTERING));
  EXPECT_FALSE(conversion->withBitcodes());
  EXPECT_TRUE(conversion->toNormalized());
  EXPECT_EQ(conversion->distanceLimitApplication(),
            utility::DistanceLimitApplication::IMAGE_CLUSTERING);
}

}  // namespace region_parsers_test
}  // namespace qor::tessiv::api
