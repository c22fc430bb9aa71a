/*
 * Checks that RegionInfo copies the segmenter type, region type, local index and serialized text
 * from a region and refuses a null pointer, and that a tagged image lists its constructor's
 * annotation before results added later.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/RegisteredAnnotatedImageWithTaggerAndConfidence.hpp"

namespace qor::tessiv::engine {
namespace {

namespace seg = algorithms::segmentation;

TEST(RegionInfoFromRegion, TakesNameTypeIndexAndStoredText) {
  std::shared_ptr<seg::ImageRegion const> face = std::make_shared<seg::FaceImageRegion>(
      "FaceRegionSegmenter", 3, 11, seg::RegionPoint{0.1f, 0.2f}, 0.3f, 0.4f, seg::FACE_REGION_1);
  RegionInfo info(face);
  EXPECT_EQ(info.segmenterType(), "FaceRegionSegmenter");
  EXPECT_EQ(info.regionType(), 5u);
  EXPECT_EQ(info.localIndex(), 3);
  // The stored region text must equal serializeImageRegion of the same region.
  EXPECT_EQ(info.regionData(), seg::serializeImageRegion(face));
}

TEST(RegionInfoFromRegion, RefusesAnEmptyRegion) {
  // A null shared_ptr must be refused with std::invalid_argument instead of being kept.
  EXPECT_THROW(RegionInfo(std::shared_ptr<seg::ImageRegion const>()), std::invalid_argument);
}

TEST(TaggedImage, ConstructorTakesTaggerBeforeConfidence) {
  RegisteredAnnotatedImageWithTaggerAndConfidence image("file:///a.jpg", 7, "dog",
                                                        "SceneContentTagger", 0.75f);
  // A second result under the same key 7 must follow the constructor's result in that key's list.
  image.addTaggingResult(7, TaggingResult("cat", 0.5f, "PortraitTagger"));
  auto const& results = image.localizedTaggingResults().at(7);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].annotation, "dog");
  EXPECT_EQ(results[0].confidence, 0.75f);
  EXPECT_EQ(results[0].tagger, "SceneContentTagger");
  EXPECT_EQ(results[1].annotation, "cat");
  // No custom id was passed, so none is expected.
  EXPECT_FALSE(image.hasCustomId());
}

}  // namespace
}  // namespace qor::tessiv::engine
