/*
 * These tests check description records, which are sequences of feature-name and vector pairs tied
 * to one photo. They check that records keep repeated feature types, and that at() throws
 * std::out_of_range past the end. They also check that clone() moves the entries and the photo,
 * including an unregistered photo's bytes, into a new object of the source's own class, leaving
 * the source empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "qor/tessiv/engine/ImageDescriptionRecord.hpp"

namespace qor::tessiv::engine {
namespace {

TEST(DescriptionRecords, CheckedAccessStopsAtTheEnd) {
  std::string feature = "SceneEmbeddingExtractor";
  // Both entries use the same feature name; the record keeps them as two separate, ordered
  // entries.
  IndeterminateDescriptionRecord record({{feature, {1.f}}, {feature, {2.f}}});
  EXPECT_EQ(record.size(), 2u) << "a feature type may occur twice";
  EXPECT_EQ(record.at(1).second, std::vector<float>{2.f});
  // The index equals the size, so this is one past the last entry.
  EXPECT_THROW(record.at(2), std::out_of_range);
}

TEST(DescriptionRecords, CloneTakesEverythingOver) {
  std::string colour = "ColorHistogramExtractor";
  std::string scene = "SceneEmbeddingExtractor";
  RegisteredImage image("file:///a.jpg", 12);
  image.setImageProperties(ImageProperties(EXIF_ORIENTATION_BOTTOM_RIGHT, true));
  DescriptionRecord<RegisteredImage> source(image);
  source.push_back({colour, {0.5f, 0.25f}});
  source.push_back({scene, {1.f}});

  // clone() takes everything over rather than copying it: afterwards the source has no entries and
  // an empty file URI.
  std::unique_ptr<ImageDescriptionRecord> clone = source.clone();

  EXPECT_EQ(source.size(), 0u);
  EXPECT_TRUE(source.image().fileUri().empty());
  ASSERT_EQ(clone->size(), 2u);
  // The entry's first member is reached through get(), and it refers to the caller's string rather
  // than to a copy of it. Those strings must therefore outlive every record and clone that names
  // them.
  EXPECT_EQ(&clone->at(0).first.get(), &colour) << "the same feature-name reference";
  EXPECT_EQ(&clone->at(1).first.get(), &scene);
  EXPECT_EQ(clone->at(0).second, (std::vector<float>{0.5f, 0.25f}));

  auto const* typed = dynamic_cast<DescriptionRecord<RegisteredImage> const*>(clone.get());
  ASSERT_NE(typed, nullptr) << "the clone has the class of its source";
  // Neither photo orders before the other, so under operator< the cloned photo is equivalent to
  // the original.
  EXPECT_FALSE(typed->image() < image);
  EXPECT_FALSE(image < typed->image());
  EXPECT_EQ(typed->image().fileUri(), "file:///a.jpg");
  EXPECT_EQ(typed->image().imageProperties().exifOrientation(), EXIF_ORIENTATION_BOTTOM_RIGHT);
}

TEST(DescriptionRecords, CloneOfAnUnregisteredPhotoTakesItsBytes) {
  std::string feature = "SceneEmbeddingExtractor";
  UnregisteredImage image("file:///b.jpg");
  image.addImageData({4, 5});
  DescriptionRecord<UnregisteredImage> source(std::move(image), {{feature, {3.f}}});

  std::unique_ptr<ImageDescriptionRecord> clone = source.clone();

  // The bytes added by addImageData moved into the clone, so the source photo no longer has any
  // image data.
  EXPECT_FALSE(source.image().hasImageData());
  auto const& typed = dynamic_cast<DescriptionRecord<UnregisteredImage> const&>(*clone);
  EXPECT_EQ(typed.image().imageData(), (std::vector<unsigned char>{4, 5}));
  EXPECT_EQ(typed.size(), 1u);
}

}  // namespace
}  // namespace qor::tessiv::engine
