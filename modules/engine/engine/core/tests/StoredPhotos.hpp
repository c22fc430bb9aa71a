#pragma once

// Filling an engine database the way the engine does, through its own
// operations: photos with their regions, tags, descriptors and thumbnails
// (AddImageOperation), error photos, and photo files for the plug-ins to
// read. The plug-ins a photo names must have their rows already (the
// handler's initialisation adds those of the loaded plug-ins and of the
// custom taggers).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/core/EngineTransaction.hpp"
#include "qor/tessiv/engine/database/operations/AddErrorImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddImageOperation.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"

namespace qor::tessiv::testing {

namespace segmentation = algorithms::segmentation;

using SharedRegion = std::shared_ptr<segmentation::ImageRegion const>;

// The whole photo as the whole-image segmenter finds it (global index 1):
// every photo stores the same region.
inline SharedRegion wholeImageRegion() {
  return std::make_shared<segmentation::RectangularImageRegion>(
      "WholeImageSegmenter", 0, 1, segmentation::RegionPoint(0.0F, 0.0F), 1.0F, 1.0F);
}

// A face of the face segmenter, by its upper-left corner and size.
inline SharedRegion faceRegion(int localIndex, float x, float y, float size,
                               segmentation::RegionType type = segmentation::FACE_REGION_0,
                               std::string const& segmenter = "FaceRegionSegmenter") {
  return std::make_shared<segmentation::FaceImageRegion>(
      segmenter, localIndex, 100 + localIndex, segmentation::RegionPoint(x, y), size, size, type);
}

// One region of a photo to store, with its tags and descriptors.
struct StoredRegion {
  SharedRegion region;
  std::vector<engine::TaggingResult> tags = {};
  std::vector<engine::FeatureResult> features = {};
};

// One photo to store.
struct StoredPhoto {
  std::string fileUri;
  std::optional<unsigned long long> customId = std::nullopt;
  std::vector<StoredRegion> regions = {};
  // The plug-ins that analysed it: (name, (major, minor)).
  engine::database::operations::PluginVersionList plugins = {};
  std::vector<unsigned char> thumbnail = {};
  utility::AnalysisStatus status = utility::ANALYSIS_STATUS_ANALYZED;
};

// Stores the photo in one AddImageOperation; a test failure otherwise.
inline void storePhoto(StoredPhoto const& photo) {
  namespace ops = engine::database::operations;
  engine::UnregisteredImage image(photo.fileUri);
  if (photo.customId) image.setCustomId(*photo.customId);
  ops::RegionFeaturesMap regions;
  ops::TaggingResultMap tags;
  int key = 0;
  for (StoredRegion const& stored : photo.regions) {
    engine::RegionFeatures features(
        stored.region->getSegmenter(), static_cast<unsigned>(stored.region->getRegionType()),
        stored.region->getLocalIndex(), segmentation::serializeImageRegion(stored.region));
    for (auto const& feature : stored.features) features.addFeatureResult(feature);
    regions.emplace(key, features);
    if (!stored.tags.empty()) tags[key].assign(stored.tags.begin(), stored.tags.end());
    ++key;
  }
  ops::StatusResult result;
  engine::EngineTransaction()(ops::AddImageOperation(image, photo.thumbnail, photo.plugins, tags,
                                                     regions, {}, photo.status),
                              result);
  ASSERT_TRUE(result.status()) << result.description();
}

inline void storeErrorPhoto(std::string const& fileUri, engine::ImageErrors code) {
  namespace ops = engine::database::operations;
  ops::StatusResult result;
  engine::EngineTransaction()(ops::AddErrorImageOperation(engine::UnregisteredImage(fileUri), code),
                              result);
  ASSERT_TRUE(result.status()) << result.description();
}

// Writes a photo file of the given size whose pixels are a gradient, and
// returns its "file://" URI.
inline std::string writePhoto(std::string const& path, int width = 256, int height = 256) {
  cv::Mat pixels(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.at<cv::Vec3b>(y, x) =
          cv::Vec3b(static_cast<unsigned char>(x % 256), static_cast<unsigned char>(y % 256), 90);
    }
  }
  cv::imwrite(path, pixels);
  return "file://" + path;
}

}  // namespace qor::tessiv::testing
