// The blur-level tagger: the whole photo, each frontal face inside its
// outline, its eyes, and the means over the faces.

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "TaggerSharpness.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/algorithms/ip/ImageGeometryHelpers.hpp"
#include "qor/algorithms/ip/MaximumLocalVariation.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace blur_level_tagger_test {

using testing::faceRegion;

cv::Mat _texture(int rows, int cols) {
  cv::Mat grey(rows, cols, CV_8UC1);
  cv::randu(grey, 0, 256);
  cv::GaussianBlur(grey, grey, cv::Size(5, 5), 1.5);
  return grey;
}

TEST(BlurLevelTaggerTest, TheWholePhotoIsMeasuredOnItsCentre) {
  cv::Mat const grey = _texture(300, 400);
  double const centre = ip::determineMLVSharpness(
      ip::computeMLVMap(grey(cv::Rect(50, 37, 300, 225)).clone()), cv::Mat(), 1000, -0.01);
  EXPECT_DOUBLE_EQ(tagging::determineSharpnessForEntireImage(grey), centre);
}

TEST(BlurLevelTaggerTest, EyesSmallerThan64PixelsAreNotMeasured) {
  cv::Mat const grey = _texture(1000, 1000);
  cv::Mat const mask(1000, 1000, CV_8UC1, cv::Scalar(255));
  auto const face = faceRegion(10001, {0.5f, 0.5f}, {0.3f, 0.3f});
  EXPECT_EQ(testing::errorText([&] { tagging::determineSharpnessForEyeRegion(face, grey, mask); }),
            "TaggerSharpness: No eye region found or eyes too small in resolution!");
  // 70 x 63 and 80 x 80 pixels: only the second. (A turned eye is cut out at
  // its own size; an upright one at an odd size gains the row its corners
  // half cover.)
  face->setLeftEye({0.45f, 0.45f}, 0.07f, 0.063f, 10.0f);
  face->setRightEye({0.55f, 0.45f}, 0.08f, 0.08f, 0.0f);
  ASSERT_EQ(face->getLeftEyeRoi(grey).size(), cv::Size(70, 63));
  double const right =
      tagging::computeRoiSharpness(face->getRightEyeRoi(grey), face->getRightEyeRoi(mask));
  EXPECT_EQ(tagging::determineSharpnessForEyeRegion(face, grey, mask), right);
  face->setLeftEye({0.45f, 0.45f}, 0.08f, 0.08f, 0.0f);
  double const left =
      tagging::computeRoiSharpness(face->getLeftEyeRoi(grey), face->getLeftEyeRoi(mask));
  EXPECT_EQ(tagging::determineSharpnessForEyeRegion(face, grey, mask), (left + right) / 2.0);

  EXPECT_EQ(testing::errorText([&] {
              tagging::determineSharpnessForFaceRegion(
                  faceRegion(10002, {0.5f, 0.5f}, {0.1199f, 0.5f}), grey, mask);
            }),
            "TaggerSharpness: Face too small for analysis!");
}

// The tagger of the static library with a given aligner.
class SharpnessTagger : public tagging::TaggerSharpness {
 public:
  using TaggerSharpness::aligner_;
};

PluginParameters _parameters(
    std::string const& labels = testing::dataFile("BlurLevelTagger/labels.xml")) {
  return testing::faceTaggerParameters("BlurLevelTagger", labels);
}

using Tags = std::map<std::string, float>;

Tags _tags(tagging::LocalizedAnnotationResult const& result) {
  Tags tags;
  for (auto const& tag : result.annotations) tags[tag.name] = tag.confidence;
  return tags;
}

class BlurLevelTaggerAnnotateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tagger.setPluginParameters(_parameters());
    tagger.aligner_ = std::make_shared<testing::BoxAligner>();
    cv::cvtColor(grey, photo, cv::COLOR_GRAY2BGR);
  }

  // The measure the tagger gives a frontal face of `photo`.
  double faceValue(segmentation::FaceImageRegion const& face) const {
    cv::Mat const mask = tagging::determineFaceRegionMask(
        photo, std::make_shared<segmentation::FaceImageRegion>(face), tagger.aligner_);
    return tagging::computeRoiSharpness(face.getRoi(equalised()), face.getRoi(mask));
  }

  cv::Mat equalised() const {
    cv::Mat out;
    cv::createCLAHE(2.0, cv::Size(8, 8))->apply(grey, out);
    return out;
  }

  SharpnessTagger tagger;
  cv::Mat const grey = _texture(1000, 1000);
  cv::Mat photo;
};

TEST_F(BlurLevelTaggerAnnotateTest, APhotoWithoutFacesGetsItsOwnSharpnessAlone) {
  misc::ImageWrapper wrapper(photo);
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  auto const results = tagger.annotate(wrapper);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].regionIndex, 1);
  EXPECT_EQ(_tags(results[0]),
            (Tags{{"sharpness",
                   static_cast<float>(tagging::determineSharpnessForEntireImage(equalised()))}}));
}

TEST_F(BlurLevelTaggerAnnotateTest, MeansCountOnlyTheFacesThatWereMeasured) {
  misc::ImageWrapper wrapper(photo);
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  auto const large = faceRegion(10001, {0.3f, 0.3f}, {0.15f, 0.15f});
  large->setLeftEye({0.27f, 0.27f}, 0.08f, 0.08f, 0.0f);
  auto const small = faceRegion(10002, {0.7f, 0.3f}, {0.1f, 0.1f});
  auto const noEyes = faceRegion(10003, {0.3f, 0.7f}, {0.2f, 0.2f});
  auto const turned = faceRegion(10004, {0.7f, 0.7f}, {0.2f, 0.2f}, segmentation::FACE_REGION_1);
  for (auto const& face : {large, small, noEyes, turned}) wrapper.addImageRegion(face);

  auto const results = tagger.annotate(wrapper);
  ASSERT_EQ(results.size(), 5u);
  float const largeValue = static_cast<float>(faceValue(*large));
  float const noEyesValue = static_cast<float>(faceValue(*noEyes));
  float const eyeValue = static_cast<float>(tagging::computeRoiSharpness(
      large->getLeftEyeRoi(equalised()),
      large->getLeftEyeRoi(tagging::determineFaceRegionMask(photo, large, tagger.aligner_))));
  Tags const whole = _tags(results[0]);
  EXPECT_EQ(whole.size(), 3u);
  EXPECT_FLOAT_EQ(whole.at("overall_face_sharpness"),
                  static_cast<float>((static_cast<double>(largeValue) + noEyesValue) / 2.0));
  EXPECT_FLOAT_EQ(whole.at("overall_eye_sharpness"), eyeValue);
  EXPECT_EQ(results[1].regionIndex, 10001);
  EXPECT_EQ(_tags(results[1]), (Tags{{"face_sharpness", largeValue}, {"eye_sharpness", eyeValue}}));
  EXPECT_EQ(results[2].regionIndex, 10002);
  EXPECT_TRUE(results[2].annotations.empty()) << "100 pixels are too few";
  EXPECT_EQ(_tags(results[3]), (Tags{{"face_sharpness", noEyesValue}}));
  EXPECT_TRUE(results[4].annotations.empty()) << "not frontal";

  // Faces of 150 and 100 pixels: the mean is the first face's value.
  misc::ImageWrapper two(photo);
  testing::segmentWith(two, {"WholeImageSegmenter"});
  two.addImageRegion(faceRegion(10001, {0.3f, 0.3f}, {0.15f, 0.15f}));
  two.addImageRegion(small);
  Tags const means = _tags(tagger.annotate(two)[0]);
  EXPECT_EQ(means.at("overall_face_sharpness"), largeValue);
  EXPECT_FALSE(means.contains("overall_eye_sharpness"));
}

TEST_F(BlurLevelTaggerAnnotateTest, AnEyeBoxUnderAPixelLeavesTheOtherEyeMeasured) {
  // An eye box under a pixel was cut all the same: one lying just beyond
  // the photo's edge (as the segmenter stored eye boxes before it clipped
  // them to the photo) failed to cut, and the face lost the measure of both
  // eyes. Such an eye is now passed over, wherever it lies.
  struct EyeCase {
    char const* name;
    segmentation::RegionPoint clipped;  // the right eye box's middle, 0.5 pixels across
  };
  // clang-format off
  EyeCase const cases[] = {
      {"on the right edge",              {1.0f, 0.45f}},
      {"a pixel beyond the right edge",  {1.001f, 0.45f}},
      {"two pixels beyond the lower one", {0.9f, 1.002f}},
  };
  // clang-format on
  for (EyeCase const& c : cases) {
    SCOPED_TRACE(c.name);
    misc::ImageWrapper wrapper(photo);
    testing::segmentWith(wrapper, {"WholeImageSegmenter"});
    auto const face = faceRegion(10001, {0.85f, 0.5f}, {0.3f, 0.3f});
    face->setLeftEye({0.8f, 0.45f}, 0.08f, 0.08f, 0.0f);
    face->setRightEye(c.clipped, 0.0005f, 0.0005f, 0.0f);
    wrapper.addImageRegion(face);
    auto const results = tagger.annotate(wrapper);
    ASSERT_EQ(results.size(), 2u);
    float const leftEye = static_cast<float>(tagging::computeRoiSharpness(
        face->getLeftEyeRoi(equalised()),
        face->getLeftEyeRoi(tagging::determineFaceRegionMask(photo, face, tagger.aligner_))));
    Tags const tags = _tags(results[1]);
    ASSERT_TRUE(tags.contains("eye_sharpness")) << ::testing::PrintToString(tags);
    EXPECT_EQ(tags.at("eye_sharpness"), leftEye);
    EXPECT_EQ(_tags(results[0]).at("overall_eye_sharpness"), leftEye);
  }
  // With both eyes so, the face has no eye measure, and its own.
  auto const face = faceRegion(10001, {0.85f, 0.5f}, {0.3f, 0.3f});
  face->setLeftEye({1.001f, 0.45f}, 0.0005f, 0.0005f, 0.0f);
  face->setRightEye({1.001f, 0.45f}, 0.0005f, 0.0005f, 0.0f);
  cv::Mat const mask(1000, 1000, CV_8UC1, cv::Scalar(255));
  EXPECT_EQ(testing::errorText([&] { tagging::determineSharpnessForEyeRegion(face, grey, mask); }),
            "TaggerSharpness: No eye region found or eyes too small in resolution!");
}

// Outlines faces as BoxAligner does, and fails on those centred right of
// the photo's middle.
class FailingOnTheRightAligner : public testing::BoxAligner {
 public:
  std::vector<face::AlignedFace> align(cv::Mat const& image,
                                       std::vector<cv::RotatedRect> const& faces) const override {
    for (cv::RotatedRect const& face : faces) {
      if (face.center.x > static_cast<float>(image.cols) / 2.0f) {
        throw std::runtime_error("the aligner failed");
      }
    }
    return BoxAligner::align(image, faces);
  }
};

TEST_F(BlurLevelTaggerAnnotateTest, AnAlignerFailingOnOneFaceCostsThatFacesMeasureAlone) {
  // The check that the model fitted a face, made before the guard each
  // face's measure runs in, let an aligner's failure on one face fail the
  // tagger for the whole photo: it lost its own sharpness and every face's.
  tagger.aligner_ = std::make_shared<FailingOnTheRightAligner>();
  misc::ImageWrapper wrapper(photo);
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  auto const measured = faceRegion(10001, {0.3f, 0.3f}, {0.15f, 0.15f});
  auto const failing = faceRegion(10002, {0.7f, 0.3f}, {0.2f, 0.2f});
  wrapper.addImageRegions({measured, failing});
  auto const results = tagger.annotate(wrapper);
  ASSERT_EQ(results.size(), 3u);
  float const measuredValue = static_cast<float>(faceValue(*measured));
  EXPECT_EQ(_tags(results[0]),
            (Tags{{"sharpness",
                   static_cast<float>(tagging::determineSharpnessForEntireImage(equalised()))},
                  {"overall_face_sharpness", measuredValue}}));
  EXPECT_EQ(_tags(results[1]), (Tags{{"face_sharpness", measuredValue}}));
  EXPECT_EQ(results[2].regionIndex, 10002);
  EXPECT_TRUE(results[2].annotations.empty());
}

TEST_F(BlurLevelTaggerAnnotateTest, RefusesRegionsItCannotWorkOn) {
  misc::ImageWrapper wrapper(photo);
  testing::segmentWith(wrapper, {"WholeImageSegmenter", "WholeImageSegmenter"});
  EXPECT_EQ(testing::errorText([&] { tagger.annotate(wrapper); }),
            "TaggerSharpness: No region segmented by WholeImageSegmenter");

  misc::ImageWrapper notAFace(photo);
  testing::segmentWith(notAFace, {"WholeImageSegmenter"});
  notAFace.addImageRegion(std::make_shared<segmentation::RectangularImageRegion>(
      "FaceRegionSegmenter", 0, 10001, segmentation::RegionPoint{0.1f, 0.1f}, 0.2f, 0.2f));
  EXPECT_EQ(testing::errorText([&] { tagger.annotate(notAFace); }),
            "TaggerSharpness: Expected face image region from face segmenter!");

  tagging::TaggerSharpness unready;
  unready.setPluginParameters(_parameters());
  EXPECT_EQ(testing::errorText([&] { unready.annotate(wrapper); }),
            "TaggerSharpness: loadResources() has to be called first!");

  qor::testing::TempFolder folder;
  std::string const labels = folder.path() / "labels.xml";
  std::ofstream(labels) << testing::definitionFile(
      R"(<leaf name="a" index="0"/><leaf name="b" index="1"/><leaf name="c" index="2"/>
         <leaf name="e" index="4"/>)");
  EXPECT_EQ(testing::errorText([&] { unready.setPluginParameters(_parameters(labels)); }),
            "TaggerSharpness: xml annotations file does not match");
  EXPECT_EQ(testing::errorText([&] {
              unready.setPluginParameters({{"BlurLevelTagger", {}}});
            }),
            "TaggerSharpness: Required plugin parameter LABELS could not be found!");
}

}  // namespace blur_level_tagger_test
}  // namespace qor::algorithms
