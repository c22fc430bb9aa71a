// The focus-check tagger: keypoint sharpness of large faces, the small-face
// network's verdict, and which face goes which way.

#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceTestSupport.hpp"
#include "KeypointSharpness.hpp"
#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "TaggerInFocus.hpp"
#include "TaggerSharpness.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/algorithms/face/LandmarkModel.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace focus_check_tagger_test {

using tagging::FaceRegions;
using testing::faceRegion;

// A keypoint at `at` in the given octave, as SIFT stores it (layer and scale
// in the higher bits).
cv::KeyPoint _keypoint(cv::Point2f at, int octave) {
  cv::KeyPoint k(at, 3.0f);
  k.octave = (octave & 0xFF) | (2 << 8) | (7 << 16);
  return k;
}

TEST(KeypointSharpnessTest, FinerOctavesCountMore) {
  std::vector<cv::KeyPoint> const keypoints = {_keypoint({1, 1}, -1), _keypoint({1, 1}, 0),
                                               _keypoint({1, 1}, 2), _keypoint({1, 1}, 5)};
  EXPECT_DOUBLE_EQ(ip::determineKeypointSharpness(keypoints, 4), 0.625);
  EXPECT_EQ(ip::determineKeypointSharpness({}, 4), 0.0);

  // Only keypoints inside the hull or on its border count.
  std::vector<cv::Point> const hull = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  std::vector<cv::KeyPoint> const placed = {_keypoint({10, 5}, 0), _keypoint({5, 5}, 2),
                                            _keypoint({11, 5}, 0)};
  EXPECT_DOUBLE_EQ(tagging::determineSharpnessForFaceRegion(placed, hull, 4), 0.75);
  EXPECT_EQ(tagging::determineSharpnessForFaceRegion(placed, {}, 4), 0.0);

  EXPECT_EQ(tagging::keypointCropScale({2560, 1600}), 0.8);
  EXPECT_EQ(tagging::keypointCropScale({1000, 800}), 1.0);
  EXPECT_EQ(tagging::keypointOctaves({130, 120}), 4);
  EXPECT_EQ(tagging::keypointOctaves({10, 10}), 1);
}

// 1024 x 1024 grey with sharp texture: a face of `side` pixels at (x, y).
cv::Mat _texturedPhoto() {
  cv::Mat photo(1024, 1024, CV_8UC1);
  cv::randu(photo, 0, 256);
  cv::GaussianBlur(photo, photo, cv::Size(3, 3), 0.8);
  return photo;
}

std::shared_ptr<segmentation::FaceImageRegion> _face(int index, float x, float y, float side,
                                                     cv::Size image = {1024, 1024}) {
  return faceRegion(index, {x / image.width, y / image.height},
                    {side / image.width, side / image.height});
}

std::vector<cv::Point> _hull(segmentation::FaceImageRegion const& face, cv::Mat const& image) {
  return testing::BoxAligner().detectLandmarks(image, {face.getPixelRectangle(image)}).front();
}

TEST(KeypointSharpnessTest, EachFaceRunsOnItsOwnAndAFailingFaceStaysEmpty) {
  // A face whose work threw inside a worker thread ended the process.
  cv::Mat const photo = _texturedPhoto();
  auto const first = _face(10001, 300, 300, 200);
  auto const second = _face(10002, 700, 700, 240);
  auto const outside = _face(10003, 5000, 5000, 200);
  auto const small = _face(10004, 500, 500, 100);
  auto const rectangle = std::make_shared<segmentation::RectangularImageRegion>(
      "FaceRegionSegmenter", 5, 10005, segmentation::RegionPoint{0.1f, 0.1f}, 0.2f, 0.2f);
  FaceRegions const faces = {first, outside, rectangle, second, small};
  std::vector<std::vector<cv::Point>> const hulls = {
      _hull(*first, photo), {}, {}, _hull(*second, photo), _hull(*small, photo)};
  auto const sift = cv::SIFT::create(0, 3, 0.03, 10.0, 1.6);
  auto const scores = tagging::siftAnalyzeFaceRegionsWithThreadPool(photo, faces, hulls, 8, sift);
  ASSERT_EQ(scores.size(), 5u);
  for (std::size_t i : {0u, 3u}) {
    ASSERT_EQ(scores[i].size(), 1u) << i;
    EXPECT_EQ(scores[i][0].first, 0u);
    EXPECT_GT(scores[i][0].second, 0.5f) << "sharp texture has keypoints in fine octaves";
  }
  for (std::size_t i : {1u, 2u, 4u}) EXPECT_TRUE(scores[i].empty()) << i;

  // The same scores from one thread as from eight.
  auto const serial = tagging::siftAnalyzeFaceRegionsWithThreadPool(photo, faces, hulls, 1, sift);
  EXPECT_EQ(serial, scores);
  EXPECT_TRUE(tagging::siftAnalyzeFaceRegionsWithThreadPool(photo, {}, {}, 8, sift).empty());
  EXPECT_THROW(tagging::siftAnalyzeFaceRegionsWithThreadPool(photo, faces, {}, 8, sift),
               std::invalid_argument);
}

TEST(SmallFaceNetworkTest, VerdictsFromTheFirstOutput) {
  struct VerdictCase {
    float output;
    float confidence;
  };
  for (VerdictCase const& c :
       {VerdictCase{0.3f, 0.0f}, VerdictCase{0.31f, 0.8f}, VerdictCase{0.8f, 0.9f},
        VerdictCase{1.7f, 0.9f}, VerdictCase{-0.2f, 0.0f}, VerdictCase{0.79f, 0.8f}}) {
    EXPECT_EQ(tagging::smallFaceConfidence(c.output), c.confidence) << c.output;
  }
  // An output that is not a number, as a network without trained weights
  // gives, read as "rather sharp" 0.8 and was stored for every small face.
  EXPECT_TRUE(std::isnan(tagging::smallFaceConfidence(std::numeric_limits<float>::quiet_NaN())));
}

TEST(SmallFaceNetworkTest, SeesTheFaceOnNoiseAtItsInputSize) {
  cv::Mat const photo(1024, 1024, CV_8UC3, cv::Scalar(40, 80, 120));
  auto const network =
      testing::FakeNeuralNet::answering({{"focus", testing::floatTensor({1, 2}, {0.5f, 0.5f})}});
  // 62 x 240 scales by 0.75 to 46 x 180: too narrow. 70 x 200 scales by 0.9
  // to 63 x 180.
  auto const narrow = faceRegion(10001, {0.3f, 0.3f}, {62.0f / 1024, 240.0f / 1024});
  auto const wide = faceRegion(10002, {0.6f, 0.6f}, {70.0f / 1024, 200.0f / 1024});
  auto const wrongKind = std::make_shared<segmentation::RectangularImageRegion>(
      "FaceRegionSegmenter", 3, 10003, segmentation::RegionPoint{0.1f, 0.1f}, 0.1f, 0.1f);
  FaceRegions const faces = {narrow, wide, wrongKind};
  auto const scores = tagging::nnAnalyzeFaceRegions(
      photo, faces, {_hull(*narrow, photo), _hull(*wide, photo), {}}, network);
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_TRUE(scores[0].empty());
  EXPECT_EQ(scores[1], (utility::ScoreList{{0, 0.8f}}));
  EXPECT_TRUE(scores[2].empty());

  auto const inputs = network->inputs();
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(*inputs[0]->shape(), (testing::Shape{1, 180, 180, 3}));
  EXPECT_EQ(inputs[0]->type(), neural_net_interface::UnderlyingDataType::FLOAT32);
  // The face's pixels in the middle, noise around its outline.
  std::vector<float> const values = inputs[0]->flattenAsFloat();
  auto const pixel = [&](int x, int y) { return values[(y * 180 + x) * 3]; };
  EXPECT_NEAR(pixel(90, 90), 40.0f, 1.0f);
  int noisy = 0;
  for (int y = 0; y < 180; ++y) noisy += std::abs(pixel(2, y) - 40.0f) > 2.0f ? 1 : 0;
  EXPECT_GT(noisy, 150);

  for (auto const& [outputs, error] :
       {std::pair<testing::Outputs, std::string>{
            {{"a", testing::floatTensor({1, 2}, {0, 0})},
             {"b", testing::floatTensor({1, 2}, {0, 0})}},
            "TaggerInFocus: Expected a single output from neural network!"},
        {{{"a", testing::floatTensor({1, 3}, {0, 0, 0})}},
         "TaggerInFocus: Expected output vector of size 2 from neural network!"}}) {
    auto const wrong = testing::FakeNeuralNet::answering(outputs);
    EXPECT_THAT([&] { tagging::nnAnalyzeFaceRegions(photo, {wide}, {_hull(*wide, photo)}, wrong); },
                ::testing::ThrowsMessage<std::runtime_error>(error));
  }
}

// The focus tagger of the static library with a given aligner.
class FocusTagger : public tagging::TaggerInFocus {
 public:
  using TaggerInFocus::aligner_;
  using TaggerInFocus::loadNetwork;
};

PluginParameters _parameters(
    std::string const& labels = testing::dataFile("FocusCheckTagger/labels.xml")) {
  return testing::faceTaggerParameters("FocusCheckTagger", labels);
}

class FocusCheckTaggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = &testing::configureFactory(
        {{"focus", "focus_sharp", 180}},
        {{{"FocusCheckTagger", "SMALL_FACE_FOCUS_CLASSIFICATION"}, "focus"}});
  }
  void TearDown() override { factory->reset(); }

  misc::NeuralNetFactory* factory = nullptr;
};

TEST_F(FocusCheckTaggerTest, LargeFacesByKeypointsFirstThenSmallFacesByTheNetwork) {
  FocusTagger tagger;
  tagger.setNeuralNetFactory(factory);
  tagger.setPluginParameters(_parameters());
  misc::ImageWrapper early(cv::Mat(100, 100, CV_8UC3, cv::Scalar::all(0)));
  EXPECT_EQ(testing::errorText([&] { tagger.annotate(early); }),
            "TaggerInFocus: loadResources() has to be called first!");
  // The network, and faces outlined by their rectangles instead of the
  // landmark model, which takes a second to read.
  tagger.loadNetwork();
  tagger.aligner_ = std::make_shared<testing::BoxAligner>();

  cv::Mat grey = _texturedPhoto();
  cv::Mat photo;
  cv::cvtColor(grey, photo, cv::COLOR_GRAY2BGR);
  misc::ImageWrapper wrapper(photo);
  // Sizes 119.9 (network), 59.9 (dropped), 120 (keypoints), a turned-away
  // face of 300 (not frontal), in this order.
  wrapper.addImageRegion(_face(10001, 300, 300, 119.9f));
  wrapper.addImageRegion(_face(10002, 600, 300, 59.9f));
  wrapper.addImageRegion(_face(10003, 700, 700, 120.0f));
  auto const turned = _face(10004, 300, 700, 300);
  turned->setRegionType(segmentation::FACE_REGION_1);
  wrapper.addImageRegion(turned);
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});

  auto const results = tagger.annotate(wrapper);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].regionIndex, 10003);
  ASSERT_EQ(results[0].annotations.size(), 1u);
  EXPECT_EQ(results[0].annotations[0].name, "face_in_focus_score");
  EXPECT_GT(results[0].annotations[0].confidence, 0.5f);
  EXPECT_EQ(results[1].regionIndex, 10001);
  ASSERT_EQ(results[1].annotations.size(), 1u);
  EXPECT_EQ(results[1].annotations[0].confidence, 0.9f);

  misc::ImageWrapper noFaces(photo);
  EXPECT_TRUE(tagger.annotate(noFaces).empty());
}

TEST_F(FocusCheckTaggerTest, EachFaceOfAPhotoIsFittedOnceFromItsRegionPerModel) {
  // The blur-level and focus-check taggers each fitted every face again from
  // its region turned by 30 and 60 degrees either way, as the segmenter had
  // done to find the head's turn: up to twelve fits a face where the
  // region's angle is that turn already and one fit serves both taggers.
  // The fit kept for the next tagger was then found by its rectangle alone,
  // so a tagger on another landmark model took the first one's landmarks.
  struct FitCase {
    float degrees;
    std::string const& focusModel;
    std::size_t fits;
  };
  FitCase const cases[] = {{0.0f, testing::landmarkModelPath(), 1},
                           {35.0f, testing::landmarkModelPath(), 1},
                           {0.0f, testing::farEyeCornerModelPath(), 2}};
  for (FitCase const& c : cases) {
    SCOPED_TRACE(std::to_string(c.degrees) + " degrees, " + c.focusModel);
    testing::TiltedFace const tilted = testing::tiltedPortrait(c.degrees);
    ASSERT_FALSE(tilted.photo.empty()) << "opencv-doc's portrait is missing";
    tagging::TaggerSharpness blur;
    blur.setPluginParameters(testing::faceTaggerParameters(
        "BlurLevelTagger", testing::dataFile("BlurLevelTagger/labels.xml")));
    blur.loadResources();
    FocusTagger focus;
    focus.setNeuralNetFactory(factory);
    PluginParameters parameters = _parameters();
    parameters["FocusCheckTagger"]["LANDMARK_DETECTOR"] = c.focusModel;
    focus.setPluginParameters(parameters);
    focus.loadResources();
    misc::ImageWrapper wrapper(tilted.photo);
    testing::segmentWith(wrapper, {"WholeImageSegmenter"});
    wrapper.addImageRegion(tilted.region);
    std::size_t const before = face::landmarkModelRuns();
    auto const sharpness = blur.annotate(wrapper);
    auto const inFocus = focus.annotate(wrapper);
    // Each fit from a region's box runs the model twice: from the box, and
    // from the box that run implies.
    EXPECT_EQ(face::landmarkModelRuns() - before, 2 * c.fits);
    ASSERT_EQ(sharpness.size(), 2u);
    EXPECT_FALSE(sharpness[1].annotations.empty()) << "the face's sharpness";
    // The other model's fit is its own: whether it finds the face is not
    // this test's matter.
    if (c.fits > 1) continue;
    ASSERT_EQ(inFocus.size(), 1u);
    EXPECT_EQ(inFocus[0].annotations.size(), 1u);
  }
}

// Fits every face far off, as a damaged landmark model does.
class FarOffAligner : public face::AbstractFaceAligner {
 public:
  std::vector<face::AlignedFace> align(cv::Mat const& /*image*/,
                                       std::vector<cv::RotatedRect> const& faces) const override {
    return std::vector<face::AlignedFace>(faces.size(), {cv::RotatedRect(), {}});
  }
  std::vector<std::vector<cv::Point>> detectLandmarks(
      cv::Mat const& /*image*/, std::vector<cv::RotatedRect> const& faces) const override {
    return std::vector<std::vector<cv::Point>>(faces.size());
  }
};

// The blur-level tagger of the static library, to give it an aligner.
class BlurTagger : public tagging::TaggerSharpness {
 public:
  using TaggerSharpness::aligner_;
};

TEST_F(FocusCheckTaggerTest, AFaceWithoutPictureOrOutlineIsLeftOutNotThePhoto) {
  // A face region with no width (the segmenter's, for a face fitted far
  // larger than the photo) failed the photo in either tagger's landmark fit
  // (dlib refused the empty cut-out); a face the model fitted far off went
  // unmeasured without a word in the blur-level tagger, and the focus-check
  // tagger judged it unsharp by the keypoints inside an outline it did not
  // have. Now each tagger leaves such a face out, names it on the photo's
  // wrapper, and measures the others.
  testing::TiltedFace const portrait = testing::tiltedPortrait(0.0f);
  ASSERT_FALSE(portrait.photo.empty()) << "opencv-doc's portrait is missing";
  BlurTagger blur;
  blur.setPluginParameters(testing::faceTaggerParameters(
      "BlurLevelTagger", testing::dataFile("BlurLevelTagger/labels.xml")));
  blur.loadResources();
  FocusTagger focus;
  focus.setNeuralNetFactory(factory);
  focus.setPluginParameters(_parameters());
  focus.loadResources();
  auto const model = focus.aligner_;
  auto const farOff = std::make_shared<FarOffAligner>();
  struct LeftOutCase {
    char const* name;
    std::shared_ptr<face::AbstractFaceAligner> aligner;
    std::vector<misc::ImageWrapper::RegionPointer> faces;
    std::vector<int> measured;  // the faces with tags
    std::string leftOut;        // "<region>: <why>"
  };
  LeftOutCase const cases[] = {
      {"a region of no width",
       model,
       {portrait.region, testing::regionOfNoWidth(10002)},
       {10001},
       "10002: empty picture"},
      {"a face fitted far off", farOff, {portrait.region}, {}, "10001: fitted far off"},
  };
  for (LeftOutCase const& c : cases) {
    for (tagging::FaceOutliningTagger* tagger :
         std::initializer_list<tagging::FaceOutliningTagger*>{&blur, &focus}) {
      SCOPED_TRACE(std::string(c.name) + ", " + tagger->getName());
      blur.aligner_ = c.aligner;
      focus.aligner_ = c.aligner;
      misc::ImageWrapper wrapper(portrait.photo);
      testing::segmentWith(wrapper, {"WholeImageSegmenter"});
      wrapper.addImageRegions(c.faces);
      std::vector<int> measured;
      for (auto const& [region, annotations] : tagger->annotate(wrapper)) {
        if (region != 1 && !annotations.empty()) measured.push_back(region);
      }
      EXPECT_EQ(measured, c.measured);
      EXPECT_EQ(testing::leftOutFaces(wrapper),
                std::vector<std::string>{tagger->getName() + " " + c.leftOut});
    }
  }
}

TEST_F(FocusCheckTaggerTest, ReadsItsParameters) {
  qor::testing::TempFolder folder;
  std::string const other = folder.path() / "labels.xml";
  std::ofstream(other) << testing::definitionFile(R"(<leaf name="other" index="1"/>)");
  tagging::TaggerInFocus tagger;
  PluginParameters withoutLandmarks = _parameters();
  withoutLandmarks["FocusCheckTagger"].erase("LANDMARK_DETECTOR");
  PluginParameters missingModel = _parameters();
  missingModel["FocusCheckTagger"]["LANDMARK_DETECTOR"] = other + ".missing";
  PluginParameters noFaceSegmenter = _parameters();
  noFaceSegmenter["FocusCheckTagger"]["FACE_REGION_SEGMENTER"] = "";
  struct ParameterCase {
    PluginParameters parameters;
    std::string error;
  };
  // clang-format off
  ParameterCase const cases[] = {
      {{{"BlurLevelTagger", {}}}, "TaggerInFocus: Required plugin parameters not found!"},
      {_parameters(other),        "TaggerInFocus: xml annotations file does not match"},
      {noFaceSegmenter,           "TaggerInFocus: Empty segmenter name in parameter FACE_REGION_SEGMENTER"},
      {withoutLandmarks,          "TaggerInFocus: Required plugin parameter LANDMARK_DETECTOR could not be found!"},
      {missingModel,              "TaggerInFocus: File does not exists " + other + ".missing"},
  };
  // clang-format on
  for (ParameterCase const& c : cases) {
    EXPECT_EQ(testing::errorText([&] { tagger.setPluginParameters(c.parameters); }), c.error);
  }
  EXPECT_EQ(testing::errorText([&] { tagger.loadResources(); }),
            "TaggerInFocus: setNeuralNetFactory() has to be called first!");
  misc::NeuralNetFactory& empty = testing::configureFactory({}, {});
  EXPECT_EQ(testing::errorText([&] { tagger.setNeuralNetFactory(&empty); }),
            "NeuralNetFactory - Neural net for element FocusCheckTagger and task "
            "SMALL_FACE_FOCUS_CLASSIFICATION not found!");
}

}  // namespace focus_check_tagger_test
}  // namespace qor::algorithms
