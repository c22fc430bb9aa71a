// The colour histogram extractor, loaded from its library; with an identity
// principal-component model its descriptor is the joined histogram itself.

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "FeatureExtractorColorHistogram.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace color_histogram_extractor_test {

using fe::FeatureExtractorColorHistogram;
using segmentation::RectangularImageRegion;

// The constant sizes the fixture's identity model to the joined histogram: one block of BINS
// values for each of the CELLS grid cells. With that model the descriptor has exactly this many
// values.
constexpr int LENGTH = FeatureExtractorColorHistogram::CELLS * FeatureExtractorColorHistogram::BINS;

// The extractor's parameters live under its own plug-in name. RefusesIncompleteParametersAndModels
// shows that leaving out any one of these three keys makes setPluginParameters throw.
PluginParameters _parameters(std::string const& pcaFile) {
  return {{"ColorHistogramExtractor",
           {{"PCA_FILE", pcaFile},
            {"NINE_CELL_SEGMENTER", "NineCellSegmenter"},
            {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}};
}

// Every test here gets a freshly loaded extractor that already has the identity model from SetUp.
// The tests that need other parameters load a second instance.
class ColorHistogramExtractorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The model has a zero mean, identity eigenvectors and unit eigenvalues. Projecting with it
    // leaves every histogram value where it was, so the tests can check bins directly.
    cv::FileStorage storage(identityModel, cv::FileStorage::WRITE);
    // The cv::Mat wrappers turn the zeros/eye/ones expressions into matrices that FileStorage can
    // write.
    storage << "mean" << cv::Mat(cv::Mat::zeros(1, LENGTH, CV_32F)) << "eigenvectors"
            << cv::Mat(cv::Mat::eye(LENGTH, LENGTH, CV_32F)) << "eigenvalues"
            << cv::Mat(cv::Mat::ones(LENGTH, 1, CV_32F));
    // release() finishes the file before loadResources reads it back, three lines below.
    storage.release();
    // Parameters must come first, because loadResources reads the model from the PCA_FILE path set
    // here.
    extractor->setPluginParameters(_parameters(identityModel));
    extractor->loadResources();
  }

  // The descriptor of a picture segmented by the two segmenter plug-ins.
  std::vector<float> descriptorOf(cv::Mat const& picture) const {
    // The whole-image segmenter runs before the grid segmenter, in the order the extractor expects
    // to find its regions.
    misc::ImageWrapper wrapper(picture);
    testing::segmentWith(wrapper, {"WholeImageSegmenter", "NineCellSegmenter"});
    auto const results = extractor->compute(wrapper);
    // Every descriptor in this fixture comes from a single result, reported for region index 1.
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front().regionIndex, 1);
    return results.front().descriptor.values;
  }

  // The members are initialised in declaration order. identityModel uses folder.path(), so folder
  // must stay declared above it.
  qor::testing::TempFolder folder{"color-histogram"};
  std::string identityModel = (folder.path() / "identity.yaml").string();
  std::shared_ptr<fe::FeatureExtractor> extractor =
      testing::loadPlugin<fe::FeatureExtractor>("ColorHistogramExtractor");
};

// A uniform picture puts each cell's pixels into one bin; the cells share
// the weight of 1 by their pixel counts.
TEST_F(ColorHistogramExtractorTest, UniformPicturesFillOneBinOfEveryCell) {
  // Each case pairs a BGR colour with the bin it lands in. Grey 128 falls in bin 74, the mid-grey
  // bin of the pixel test. Pure blue BGR (255, 0, 0) has H 120 and falls in bin 65.
  struct UniformCase {
    cv::Scalar bgr;
    int bin;
  };
  for (UniformCase const& c : {UniformCase{{128, 128, 128}, 74}, UniformCase{{255, 0, 0}, 65}}) {
    // The picture is 300 x 500. Per the comment below, the extractor works on a 224 x 224 copy.
    std::vector<float> const values = descriptorOf(cv::Mat(300, 500, CV_8UC3, c.bgr));
    ASSERT_EQ(values.size(), static_cast<std::size_t>(LENGTH));
    // Each cell's histogram counts toward a total of 1 over the whole descriptor, not 1 per cell.
    EXPECT_NEAR(std::accumulate(values.begin(), values.end(), 0.0), 1.0, 1e-6);
    for (int i = 0; i < LENGTH; ++i) {
      // The descriptor is the cells' histograms joined one after another, so i % BINS gives the
      // bin inside the cell's block.
      if (i % FeatureExtractorColorHistogram::BINS == c.bin) {
        // Cells of 74 x 74 pixels of the 224 x 224 copy.
        EXPECT_NEAR(values[i], 1.0 / 9.0, 1e-6) << i;
      } else {
        // An exact zero is expected here, because no pixel of a uniform picture reaches any other
        // bin.
        EXPECT_EQ(values[i], 0.0f) << i;
      }
    }
  }
}

// The cases pin the bin layout. Chromatic bins are the hue step plus 18 times the saturation index
// (steps 0 to 17, indices 0 to 3), giving bins 0 to 71. A pixel with S up to 25 or V up to 38 is
// grey, and bins 72 to 75 split grey by value at 43 and 213.
TEST_F(ColorHistogramExtractorTest, PixelsFallIntoTheirHueSaturationOrGreyBin) {
  struct PixelCase {
    int h, s, v;
    int bin;
  };
  // clang-format off
  PixelCase const cases[] = {
      {0,   26,  39,  0},        // chromatic, saturation index 0
      {0,   25,  39,  72},       // grey by saturation
      {0,   26,  38,  72},       // grey by value
      {120, 255, 255, 65},       // pure blue
      {0,   0,   128, 74},       // mid grey
      {5,   200, 200, 0 + 36},   // hue step 0
      {6,   200, 200, 1 + 36},   // hue step 1
      {174, 200, 200, 17 + 36},  // hue step 17
      {90,  42,  100, 9 + 0},    // saturation index 0 up to 42
      {90,  43,  100, 9 + 18},   // and 1 from 43
      {90,  212, 100, 9 + 36},
      {90,  213, 100, 9 + 54},
      {0,   0,   42,  72},
      {0,   0,   43,  73},
      {0,   0,   213, 75},
  };
  // clang-format on
  FeatureExtractorColorHistogram const direct;
  for (PixelCase const& c : cases) {
    // The input is already HSV, so computeHSVHistogram is tested without any colour conversion.
    cv::Mat const hsv(2, 3, CV_8UC3, cv::Scalar(c.h, c.s, c.v));
    std::vector<float> expected(FeatureExtractorColorHistogram::BINS, 0.0f);
    // A 2 x 3 picture has 6 pixels. The direct histogram keeps raw counts, unlike the normalised
    // descriptor.
    expected[c.bin] = 6.0f;
    EXPECT_EQ(direct.computeHSVHistogram(hsv), expected) << c.h << " " << c.s << " " << c.v;
  }
}

// The extractor places each cell's histogram by the region itself and not by the region's position
// in the list. So shuffling the grid regions must not change a single value.
TEST_F(ColorHistogramExtractorTest, GridRegionsInAnyOrderGiveTheSameDescriptor) {
  cv::Mat picture(240, 360, CV_8UC3);
  // randu's upper bound is exclusive, so 256 fills each channel with 0 to 255.
  cv::randu(picture, cv::Scalar::all(0), cv::Scalar::all(256));
  std::vector<float> const inOrder = descriptorOf(picture);

  misc::ImageWrapper wrapper(picture);
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  std::vector<misc::ImageWrapper::RegionPointer> cells;
  misc::ImageWrapper gridOnly(picture);
  testing::segmentWith(gridOnly, {"NineCellSegmenter"});
  cells = gridOnly.getImageRegions();
  // The fixed seed makes the shuffled order the same on every run.
  std::shuffle(cells.begin(), cells.end(), std::mt19937(7));
  wrapper.addImageRegions(cells);
  EXPECT_EQ(extractor->compute(wrapper).front().descriptor.values, inOrder);
}

TEST_F(ColorHistogramExtractorTest, RefusesWrongRegionSets) {
  cv::Mat const picture(90, 90, CV_8UC3, cv::Scalar(10, 20, 30));
  // All cells share one position and size. The refusals tested here depend only on the regions'
  // segmenter names, counts and indices.
  auto const cell = [](int localIndex) {
    return std::make_shared<RectangularImageRegion const>(
        "NineCellSegmenter", localIndex, 7 + localIndex, std::make_pair(0.0f, 0.0f), 0.3f, 0.3f);
  };
  auto const whole = [] {
    return std::make_shared<RectangularImageRegion const>("WholeImageSegmenter", 0, 1,
                                                          std::make_pair(0.0f, 0.0f), 1.0f, 1.0f);
  };
  struct RegionCase {
    std::vector<misc::ImageWrapper::RegionPointer> regions;
    std::string error;
  };
  std::vector<misc::ImageWrapper::RegionPointer> nine;
  std::vector<misc::ImageWrapper::RegionPointer> repeated;
  for (int i = 0; i < 9; ++i) {
    nine.push_back(cell(i));
    // This set still has nine regions, but index 8 is replaced by a second 7. The count check
    // therefore passes and the order check has to catch it.
    repeated.push_back(cell(i == 8 ? 7 : i));
  }
  // The region list is taken by value, so each case gets its own copy with `wholes` whole-image
  // regions appended.
  auto const withWhole = [&](std::vector<misc::ImageWrapper::RegionPointer> regions, int wholes) {
    for (int i = 0; i < wholes; ++i) regions.push_back(whole());
    return regions;
  };
  std::vector<misc::ImageWrapper::RegionPointer> eight(nine.begin(), nine.end() - 1);
  std::string const prefix = "FeatureExtractorColorHistogram";
  // Two whole-image regions produce the same message as none at all.
  RegionCase const cases[] = {
      {withWhole(nine, 0), prefix + ": No region segmented by WholeImageSegmenter"},
      {withWhole(nine, 2), prefix + ": No region segmented by WholeImageSegmenter"},
      {withWhole(eight, 1), prefix + ": Invalid number of regions segmented by NineCellSegmenter"},
      {withWhole(repeated, 1), prefix + "::compute: Invalid order of regions."},
  };
  for (RegionCase const& c : cases) {
    misc::ImageWrapper wrapper(picture);
    wrapper.addImageRegions(c.regions);
    // errorText reports the message that compute throws.
    EXPECT_EQ(testing::errorText([&] { extractor->compute(wrapper); }), c.error);
  }
}

TEST_F(ColorHistogramExtractorTest, RefusesIncompleteParametersAndModels) {
  // A fresh instance starts without parameters or a model, untouched by SetUp.
  auto const fresh = testing::loadPlugin<fe::FeatureExtractor>("ColorHistogramExtractor");
  std::string const prefix = "FeatureExtractorColorHistogram: ";
  struct ParameterCase {
    PluginParameters parameters;
    std::string error;
  };
  // Each case starts from the full parameter set and drops one key.
  auto without = [&](std::string const& key) {
    PluginParameters parameters = _parameters(identityModel);
    parameters["ColorHistogramExtractor"].erase(key);
    return parameters;
  };
  ParameterCase const cases[] = {
      {{{"Other", {}}}, prefix + "Required plugin parameters not found!"},
      {without("PCA_FILE"), prefix + "Empty filename in parameter PCA_FILE"},
      {without("NINE_CELL_SEGMENTER"),
       prefix + "Empty segmenter name in parameter NINE_CELL_SEGMENTER"},
      {without("WHOLE_IMAGE_SEGMENTER"),
       prefix + "Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER"},
  };
  for (ParameterCase const& c : cases) {
    EXPECT_EQ(testing::errorText([&] { fresh->setPluginParameters(c.parameters); }), c.error);
  }
  std::string const absent = (folder.path() / "absent.yaml").string();
  // A path to a file that does not exist is accepted here. The failure only shows up when
  // loadResources tries to read it.
  fresh->setPluginParameters(_parameters(absent));
  EXPECT_EQ(testing::errorText([&] { fresh->loadResources(); }),
            prefix + "Could not load PCA data from file " + absent + " !");
  EXPECT_EQ(testing::errorText([&] {
              // rfind with position 0 only checks that the message starts with this text.
              fresh->continueIntermediate({});
            }).rfind("\n\tFunction not implemented for ColorHistogramExtractor : \t", 0),
            0u);
}

// The model the build generates reduces the 684 bins to 64 components.
TEST_F(ColorHistogramExtractorTest, GeneratedModelGivesShortDescriptors) {
  // This instance is loaded on its own, so the fixture's identity model is not involved.
  auto const shipped = testing::loadPlugin<fe::FeatureExtractor>("ColorHistogramExtractor");
  shipped->setPluginParameters(
      _parameters(testing::dataFile("ColorHistogramExtractor/HSV_pca.yaml")));
  shipped->loadResources();
  misc::ImageWrapper wrapper(cv::Mat(400, 600, CV_8UC3, cv::Scalar(40, 90, 200)));
  testing::segmentWith(wrapper, {"WholeImageSegmenter", "NineCellSegmenter"});
  // The generated model reduces the joined histogram to 64 components, so the descriptor is much
  // shorter than LENGTH.
  EXPECT_EQ(shipped->compute(wrapper).front().descriptor.values.size(), 64u);
}

}  // namespace color_histogram_extractor_test
}  // namespace qor::algorithms
