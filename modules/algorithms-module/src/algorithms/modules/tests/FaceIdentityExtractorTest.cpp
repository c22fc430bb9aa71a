// The face identity extractor: which face regions get a descriptor, where
// their cut-outs come from, descriptors handed on by a tagger, and its
// set-up.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "FaceTestSupport.hpp"
#include "FeatureExtractorFaceIdentity.hpp"
#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/face/FaceRegions.hpp"
#include "qor/algorithms/misc/ImagePreprocessing.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace face_identity_extractor_test {

using testing::faceRegion;

// Aligns every face to the given box and remembers what it was given.
class FixedAligner : public face::AbstractFaceAligner {
 public:
  explicit FixedAligner(std::vector<face::AlignedFace> answer) : answer_(std::move(answer)) {}

  std::vector<face::AlignedFace> align(cv::Mat const& /*image*/,
                                       std::vector<cv::RotatedRect> const& faces) const override {
    given.insert(given.end(), faces.begin(), faces.end());
    return answer_;
  }
  std::vector<std::vector<cv::Point>> detectLandmarks(
      cv::Mat const& /*image*/, std::vector<cv::RotatedRect> const& /*faces*/) const override {
    return {};
  }

  mutable std::vector<cv::RotatedRect> given;

 private:
  std::vector<face::AlignedFace> answer_;
};

// The extractor of the static library with a network that answers the
// mean of its input's first channel as a one-value descriptor.
class Extractor : public fe::FeatureExtractorFaceIdentity {
 public:
  explicit Extractor(std::vector<face::AlignedFace> aligned = {})
      : network(std::make_shared<testing::FakeNeuralNet>(
            [](std::shared_ptr<testing::Tensor> const& input) {
              testing::Shape const& shape = *input->shape();
              cv::Mat const image(shape[1], shape[2], CV_8UC3, input->data());
              return testing::Outputs{
                  {"identity", testing::floatTensor({1, 2}, {static_cast<float>(cv::mean(image)[0]),
                                                             static_cast<float>(shape[2])})}};
            },
            std::vector<std::string>{"identity"})),
        aligner(std::make_shared<FixedAligner>(std::move(aligned))) {
    identifier_ = std::make_shared<face::DefaultFaceIdentifier>(
        network, std::make_shared<misc::Noop>(), "identity");
    aligner_ = aligner;
    segmenterName_ = "FaceRegionSegmenter";
  }

  std::shared_ptr<testing::FakeNeuralNet> network;
  std::shared_ptr<FixedAligner> aligner;
};

TEST(FaceIdentityExtractorTest, FrontalFacesGetDescriptorsOfTheirCutOuts) {
  // Left half blue 200, right half 50: a face's mean blue tells where it was cut.
  cv::Mat photo(800, 1000, CV_8UC3, cv::Scalar(50, 0, 0));
  photo(cv::Rect(0, 0, 500, 800)).setTo(cv::Scalar(200, 0, 0));
  misc::ImageWrapper wrapper(photo);
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  wrapper.addImageRegion(faceRegion(10001, {0.25f, 0.5f}, {0.1f, 0.1f}));
  wrapper.addImageRegion(
      faceRegion(10002, {0.75f, 0.5f}, {0.1f, 0.1f}, segmentation::FACE_REGION_1));
  wrapper.addImageRegion(faceRegion(10003, {0.75f, 0.5f}, {0.2f, 0.1f}));
  wrapper.addImageRegion(
      faceRegion(10004, {0.5f, 0.5f}, {0.1f, 0.1f}, segmentation::FACE_REGION_0, "OtherSegmenter"));

  Extractor const extractor;
  auto const results = extractor.compute(wrapper);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].regionIndex, 10001);
  EXPECT_EQ(results[0].descriptor.values, (std::vector<float>{200.0f, 100.0f}));
  EXPECT_EQ(results[1].regionIndex, 10003);
  EXPECT_EQ(results[1].descriptor.values, (std::vector<float>{50.0f, 200.0f}));
  EXPECT_TRUE(extractor.aligner->given.empty());

  misc::ImageWrapper noFaces(photo);
  EXPECT_TRUE(extractor.compute(noFaces).empty());
}

TEST(FaceIdentityExtractorTest, AnOutsideFaceIsAlignedOnTheFullPhoto) {
  cv::Mat photo(800, 1000, CV_8UC3, cv::Scalar(50, 0, 0));
  photo(cv::Rect(490, 290, 120, 120)).setTo(cv::Scalar(250, 0, 0));
  misc::ImageWrapper wrapper(photo);
  wrapper.addImageRegion(
      faceRegion(10001, {0.5f, 0.5f}, {0.2f, 0.3f}, segmentation::FACE_REGION_2));
  // The aligner answers with a box inside the bright square, upside down.
  Extractor const extractor({{cv::RotatedRect({550, 350}, {100, 100}, 180), {}}});
  auto const results = extractor.compute(wrapper);
  ASSERT_EQ(extractor.aligner->given.size(), 1u);
  EXPECT_EQ(extractor.aligner->given[0].center, cv::Point2f(500, 400));
  EXPECT_NEAR(extractor.aligner->given[0].size.width, 200.0f, 1e-3);
  EXPECT_NEAR(extractor.aligner->given[0].size.height, 240.0f, 1e-3);
  EXPECT_EQ(extractor.aligner->given[0].angle, 0.0f);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].regionIndex, 10001);
  EXPECT_EQ(results[0].descriptor.values[0], 250.0f);
  EXPECT_EQ(results[0].descriptor.values[1], 100.0f);
}

// A photo of smooth waves, different in each channel: shrinking it with or
// without a full-resolution cut-out first gives nearly the same pixels.
cv::Mat _waves(cv::Size size) {
  cv::Mat photo(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      photo.at<cv::Vec3b>(y, x) =
          cv::Vec3b(cv::saturate_cast<uchar>(128 + 100 * std::sin(x / 57.0) * std::cos(y / 83.0)),
                    cv::saturate_cast<uchar>(128 + 100 * std::sin((x + y) / 71.0)),
                    cv::saturate_cast<uchar>(128 + 100 * std::cos(x / 97.0 - y / 61.0)));
    }
  }
  return photo;
}

TEST(FaceIdentityExtractorTest, LargeFacesAreCutAtTheSizeTheNetworkTakes) {
  // Every face was cut from the photo at full resolution (and turned there)
  // before the network's letterbox shrank it: on a 24-megapixel photo the
  // cut-out cost five times the identity network itself.
  cv::Mat const photo = _waves({3000, 2000});
  misc::Resize const letterbox({224, 224}, misc::ResizeMethod::FILL);
  struct CutCase {
    char const* name;
    cv::Point2f center;
    cv::Size2f size;
    float angle;
    cv::Size cut;  // the cut-out handed to the letterbox
  };
  // clang-format off
  CutCase const cases[] = {
      {"upright",                  {0.5f, 0.5f},   {0.3f, 0.6f},   0.0f,   {168, 224}},
      {"turned a little",          {0.4f, 0.45f},  {0.3f, 0.6f},   4.0f,   {168, 224}},
      {"turned a quarter",         {0.6f, 0.5f},   {0.4f, 0.4f},   -90.0f, {224, 149}},
      {"partly outside the photo", {0.95f, 0.1f},  {0.2f, 0.35f},  10.0f,  {192, 224}},
      {"smaller than the input",   {0.3f, 0.3f},   {0.05f, 0.08f}, 7.0f,   {150, 160}},
  };
  // clang-format on
  for (CutCase const& c : cases) {
    SCOPED_TRACE(c.name);
    segmentation::FaceImageRegion const region("FaceRegionSegmenter", 0, 10001,
                                               {c.center.x, c.center.y}, c.size.width,
                                               c.size.height, c.angle, segmentation::FACE_REGION_0);
    face::Face const reduced = face::faceOf(region, photo, &letterbox);
    face::Face const full = face::faceOf(region, photo);
    EXPECT_EQ(reduced.image.size(), c.cut);
    EXPECT_EQ(reduced.rectangle.center, full.rectangle.center);
    EXPECT_EQ(reduced.frontal, full.frontal);
    cv::Mat fromReduced;
    cv::Mat fromFull;
    letterbox(reduced.image, fromReduced);
    letterbox(full.image, fromFull);
    ASSERT_EQ(fromReduced.size(), fromFull.size());
    cv::Mat difference;
    cv::absdiff(fromReduced, fromFull, difference);
    cv::Scalar const mean = cv::mean(difference);
    EXPECT_LT(std::max({mean[0], mean[1], mean[2]}), 1.5);
    // Only along the photo's edge (black beside it) may a pixel differ much.
    cv::Mat const far = difference.reshape(1) > 20;
    EXPECT_LT(cv::countNonZero(far), far.total() / 50);
  }
}

TEST(FaceIdentityExtractorTest, RefusesWhatItCannotCut) {
  std::string const owner = "FeatureExtractorFaceIdentity: ";
  cv::Mat const photo(800, 1000, CV_8UC3, cv::Scalar::all(0));
  auto const rectangle = std::make_shared<segmentation::RectangularImageRegion>(
      "FaceRegionSegmenter", 0, 10001, segmentation::RegionPoint{0.1f, 0.1f}, 0.2f, 0.2f);
  struct RefusedCase {
    std::vector<misc::ImageWrapper::RegionPointer> regions;
    std::vector<face::AlignedFace> aligned;
    std::string error;
  };
  // clang-format off
  RefusedCase const cases[] = {
      {{rectangle}, {}, owner + "Expected face image region from face segmenter!"},
      {{faceRegion(10003, {0.5f, 0.5f}, {0.1f, 0.1f}, segmentation::FACE_REGION_2)}, {},
       owner + "Unable to align external face!"},
  };
  // clang-format on
  for (RefusedCase const& c : cases) {
    misc::ImageWrapper wrapper(photo);
    wrapper.addImageRegions(c.regions);
    Extractor const extractor(c.aligned);
    EXPECT_EQ(testing::errorText([&] { extractor.compute(wrapper); }), c.error);
  }

  // 255 x 4000 is too small for a face's cut-out: the engine skips the
  // extractor for the photo.
  misc::ImageWrapper narrow(cv::Mat(4000, 255, CV_8UC3, cv::Scalar::all(0)));
  narrow.addImageRegion(faceRegion(10001, {0.5f, 0.5f}, {0.5f, 0.1f}));
  EXPECT_EQ(testing::errorText([&] { Extractor().compute(narrow); }),
            "AlgorithmsException: 100: ImageWrapper: Image is too small.");

  fe::FeatureExtractorFaceIdentity unloaded;
  misc::ImageWrapper wrapper(photo);
  EXPECT_EQ(testing::errorText([&] { unloaded.compute(wrapper); }),
            owner + "loadResources() has to be called first!");
}

TEST(FaceIdentityExtractorTest, NoPictureIsMadeOfABoxOffThePhotoOrWithoutWidth) {
  // Where the aligner's framing of a region at the photo's edge was moved
  // out to a fit lying wholly outside the photo, the face's picture reached
  // far beyond the photo; and a box some hundred times longer than wide,
  // cut for the network's letterbox, came out as a picture of the photo's
  // own size (OpenCV takes a size without pixels for the source's). The
  // framing now keeps to the region, and such a box gives no picture.
  misc::Resize const letterbox({224, 224}, misc::ResizeMethod::FILL);
  // A pixel wide and 600 high: a third of a pixel wide at the letterbox.
  cv::Mat const tall = _waves({400, 1000});
  segmentation::FaceImageRegion const thin("FaceRegionSegmenter", 0, 10001, {0.5f, 0.5f},
                                           1.5f / 400.0f, 0.6f, 0.0f, segmentation::FACE_REGION_0);
  EXPECT_TRUE(face::faceOf(thin, tall, &letterbox).image.empty());
  EXPECT_TRUE(face::cutOut(tall, {{200, 500}, {1.2f, 600}, 0}, &letterbox).empty());
  EXPECT_TRUE(face::faceOf(*testing::regionOfNoWidth(10001), tall, &letterbox).image.empty());

  // A region whose left side the segmenter brought in to the photo's edge,
  // with its eyes.
  cv::Mat const photo = _waves({400, 300});
  segmentation::FaceImageRegion edge("FaceRegionSegmenter", 0, 10001, {0.2f, 0.5f}, 0.4f, 0.6f,
                                     0.0f, segmentation::FACE_REGION_0);
  edge.setLeftEye({0.12f, 0.4f}, 0.05f, 0.03f, 0.0f);
  edge.setRightEye({0.28f, 0.4f}, 0.05f, 0.03f, 0.0f);
  // The fit again: upright as the region, far above and left of the photo
  // (pixels of the window the fit sees).
  FixedAligner const outside({{cv::RotatedRect({-3000.0f, -3000.0f}, {300, 400}, 0), {}}});
  face::Face const asStored = face::faceOf(edge, photo, &letterbox);
  face::Face const framed = face::faceOf(edge, photo, &letterbox, &outside);
  ASSERT_EQ(outside.given.size(), 1u) << "fitted again from its eyes";
  ASSERT_EQ(framed.image.size(), asStored.image.size());
  EXPECT_EQ(cv::norm(framed.image, asStored.image, cv::NORM_INF), 0.0);
}

TEST(FaceIdentityExtractorTest, TakesOnlyDescriptorsOfTheIdentityLength) {
  fe::FeatureExtractorFaceIdentity const extractor;
  EXPECT_EQ(extractor.getDescriptorLength(), 128);
  EXPECT_EQ(extractor.getDescriptorSize(), 512);
  EXPECT_EQ(extractor.getDescriptorKind(), 4);
  auto const results = extractor.continueIntermediate(
      {{10001, std::vector<float>(128, 0.5f)}, {10002, std::vector<float>(127, 0.5f)}, {1, {}}});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].regionIndex, 10001);
  EXPECT_EQ(results[0].descriptor.values, std::vector<float>(128, 0.5f));
}

class FaceIdentitySetUpTest : public ::testing::Test {
 protected:
  void TearDown() override { misc::NeuralNetFactory::instance().reset(); }

  static misc::NeuralNetFactory& factory(std::string const& model) {
    return testing::configureFactory(
        {{"faceIdentifierResNet", model, 224}},
        {{{"FaceIdentityExtractor", "FACE_IDENTIFICATION"}, "faceIdentifierResNet"}});
  }

  static PluginParameters parameters() {
    return {{"FaceIdentityExtractor",
             {{"FACE_REGION_SEGMENTER", "FaceRegionSegmenter"},
              {"LANDMARK_DETECTOR", testing::landmarkModelPath()}}}};
  }

  // Sets `extractor` up on the constant network.
  static void setUpConstant(fe::FeatureExtractorFaceIdentity& extractor) {
    extractor.setNeuralNetFactory(&factory("face_identifier_fixed"));
    extractor.setPluginParameters(parameters());
    extractor.loadResources();
  }

  // A plain photo of 800 x 600.
  static cv::Mat plainPhoto() { return {600, 800, CV_8UC3, cv::Scalar(10, 20, 30)}; }
};

TEST_F(FaceIdentitySetUpTest, ReadsItsParametersAfterTheFactory) {
  qor::testing::TempFolder folder;
  std::string const missing = (folder.path() / "missing.dat").string();
  std::string const owner = "FeatureExtractorFaceIdentity: ";
  fe::FeatureExtractorFaceIdentity extractor;
  EXPECT_EQ(testing::errorText([&] { extractor.setPluginParameters(parameters()); }),
            owner + "setNeuralNetFactory() has to be called first!");
  EXPECT_EQ(testing::errorText([&] { extractor.loadResources(); }),
            owner + "setNeuralNetFactory() has to be called first!");
  extractor.setNeuralNetFactory(&factory("face_identifier_fixed"));

  auto const without = [](std::string const& key) {
    PluginParameters changed = parameters();
    changed["FaceIdentityExtractor"].erase(key);
    return changed;
  };
  auto const with = [](std::string const& key, std::string const& value) {
    PluginParameters changed = parameters();
    changed["FaceIdentityExtractor"][key] = value;
    return changed;
  };
  struct ParameterCase {
    PluginParameters parameters;
    std::string error;
  };
  // clang-format off
  ParameterCase const cases[] = {
      {{{"FaceRegionSegmenter", {}}},              owner + "Required plugin parameters not found!"},
      {without("FACE_REGION_SEGMENTER"),           owner + "Empty segmenter name in parameter FACE_REGION_SEGMENTER"},
      {with("FACE_REGION_SEGMENTER", ""),          owner + "Empty segmenter name in parameter FACE_REGION_SEGMENTER"},
      {without("LANDMARK_DETECTOR"),               owner + "Required plugin parameter LANDMARK_DETECTOR could not be found!"},
      {with("LANDMARK_DETECTOR", ""),              owner + "Empty filename in parameter LANDMARK_DETECTOR"},
      {with("LANDMARK_DETECTOR", missing),         owner + "File does not exists " + missing},
  };
  // clang-format on
  for (ParameterCase const& c : cases) {
    EXPECT_EQ(testing::errorText([&] { extractor.setPluginParameters(c.parameters); }), c.error);
  }
}

TEST_F(FaceIdentitySetUpTest, TheNetworkMustHaveOneOutput) {
  fe::FeatureExtractorFaceIdentity extractor;
  extractor.setNeuralNetFactory(&factory("face_identifier_two"));
  extractor.setPluginParameters(parameters());
  EXPECT_EQ(testing::errorText([&] { extractor.loadResources(); }),
            "FeatureExtractorFaceIdentity: Expected one output name in face classifier network, "
            "got 2");

  // The constant network's 128 values for every frontal face.
  fe::FeatureExtractorFaceIdentity ready;
  setUpConstant(ready);
  misc::ImageWrapper wrapper(plainPhoto());
  wrapper.addImageRegion(faceRegion(10001, {0.5f, 0.5f}, {0.2f, 0.3f}));
  auto const results = ready.compute(wrapper);
  ASSERT_EQ(results.size(), 1u);
  std::vector<float> expected(128, 0.0f);
  expected[0] = 0.5f;
  expected[1] = -0.25f;
  expected[2] = 2.0f;
  EXPECT_EQ(results[0].descriptor.values, expected);
}

TEST_F(FaceIdentitySetUpTest, AFaceWithoutAPictureLosesItsDescriptorNotThePhoto) {
  // A face region with no width (the segmenter's, for a face fitted far
  // larger than the photo) was cut into an empty picture that failed the
  // photo in the network's resizing, and a face given from outside with no
  // width failed it in the aligner (dlib refused the empty cut-out). Now
  // such faces get no descriptor, the photo's wrapper names them, and the
  // photo keeps its other faces.
  fe::FeatureExtractorFaceIdentity extractor;
  setUpConstant(extractor);
  misc::ImageWrapper wrapper(plainPhoto());
  wrapper.addImageRegion(faceRegion(10001, {0.3f, 0.5f}, {0.2f, 0.3f}));
  wrapper.addImageRegion(testing::regionOfNoWidth(10002));
  auto const outside = testing::regionOfNoWidth(10003);
  outside->setRegionType(segmentation::FACE_REGION_2);
  wrapper.addImageRegion(outside);
  auto const results = extractor.compute(wrapper);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].regionIndex, 10001);
  EXPECT_EQ(testing::leftOutFaces(wrapper),
            (std::vector<std::string>{"FaceIdentityExtractor 10002: empty picture",
                                      "FaceIdentityExtractor 10003: empty picture"}));

  // A face given from outside that the model fits far off is named too.
  Extractor const farOff({{cv::RotatedRect(), {}}});
  misc::ImageWrapper lost(plainPhoto());
  lost.addImageRegion(faceRegion(10001, {0.5f, 0.5f}, {0.2f, 0.3f}, segmentation::FACE_REGION_2));
  EXPECT_TRUE(farOff.compute(lost).empty());
  EXPECT_EQ(testing::leftOutFaces(lost),
            std::vector<std::string>{"FaceIdentityExtractor 10001: fitted far off"});
}

}  // namespace face_identity_extractor_test
}  // namespace qor::algorithms
