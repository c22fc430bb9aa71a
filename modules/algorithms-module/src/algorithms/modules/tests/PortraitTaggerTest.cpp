// The portrait tagger: the photo's tags by its faces, each face's tags by
// its attributes, the summary handed to the external face extractor, the
// refusals, and its set-up on the classification network's vocabulary.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "FaceTestSupport.hpp"
#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "TaggerFace.hpp"
#include "TaggingTestSupport.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/utility/XmlAnnotationsParser.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace portrait_tagger_test {

namespace attributes = face::attributes;
using testing::faceRegion;
using Tags = std::vector<std::pair<std::string, float>>;
using Attributes = std::vector<std::pair<std::string_view, face::FaceAttribute>>;

std::string _labels() { return testing::dataFile("PortraitTagger/labels.xml"); }

// Gives every face it classifies the same attributes; counts its calls.
class GivenAttributes : public face::AbstractFaceClassifier {
 public:
  explicit GivenAttributes(Attributes given) : given_(std::move(given)) {}

  void classifyFace(face::Face& face) const override {
    ++calls;
    for (auto const& [key, value] : given_) face.setAttribute(key, value);
  }

  mutable int calls = 0;

 private:
  Attributes given_;
};

// Gives every face the descriptor (its local index, its cut-out's width).
class IndexIdentifier : public face::AbstractFaceClassifier {
 public:
  void classifyFace(face::Face& face) const override {
    face.descriptor = {static_cast<float>(face.index), static_cast<float>(face.image.cols)};
  }
};

// The tagger of the static library with the shipped vocabulary and given
// classifiers instead of networks.
class Tagger : public tagging::TaggerFace {
 public:
  explicit Tagger(Attributes given = {}, bool identify = false,
                  std::string const& labels = _labels())
      : classifier(std::make_shared<GivenAttributes>(std::move(given))) {
    annotationMap_ = utility::loadTagsFromXml(labels);
    segmenterName_ = "WholeImageSegmenter";
    faceRegionSegmenterName_ = "FaceRegionSegmenter";
    classifier_ = classifier;
    hasIdentifier_ = identify;
    if (identify) identifier_ = std::make_shared<IndexIdentifier>();
  }

  using TaggerFace::regionAligner_;

  std::shared_ptr<GivenAttributes> classifier;
};

Tags _tags(tagging::LocalizedAnnotationResult const& result) {
  Tags tags;
  for (auto const& tag : result.annotations) tags.emplace_back(tag.name, tag.confidence);
  return tags;
}

void _expectTags(Tags const& actual, Tags const& expected, std::string const& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what << ": " << ::testing::PrintToString(actual);
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].first, expected[i].first) << what;
    EXPECT_NEAR(actual[i].second, expected[i].second, 1e-6) << what << " " << actual[i].first;
  }
}

// A 1000 x 800 photo with its whole-image region and the given faces.
misc::ImageWrapper& _photo(misc::ImageWrapper& wrapper,
                           std::vector<misc::ImageWrapper::RegionPointer> const& faces) {
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  wrapper.addImageRegions(faces);
  return wrapper;
}

cv::Mat const& _picture() {
  static cv::Mat const picture(800, 1000, CV_8UC3, cv::Scalar(40, 80, 120));
  return picture;
}

// `count` frontal faces of 100 x 80 pixels (local indices from 1), the
// first `firstWidth` wide (relative).
std::vector<misc::ImageWrapper::RegionPointer> _frontalFaces(std::size_t count,
                                                             float firstWidth = 0.1f) {
  std::vector<misc::ImageWrapper::RegionPointer> faces;
  for (std::size_t i = 0; i < count; ++i) {
    float const x = 0.05f + 0.075f * static_cast<float>(i);
    faces.push_back(
        faceRegion(10001 + static_cast<int>(i), {x, 0.5f}, {i == 0 ? firstWidth : 0.1f, 0.1f}));
  }
  return faces;
}

TEST(PortraitTaggerTest, ThePhotoIsTaggedByItsNumberOfFaces) {
  float const c = 0.99f;
  struct CountCase {
    std::size_t faces;
    float firstWidth;
    Tags image;
  };
  // clang-format off
  CountCase const cases[] = {
      {1,  0.1f,  {{"people", c}, {"one_person", c}, {"portrait", c}}},
      {1,  0.09f, {{"people", c}, {"one_person", c}}},
      {2,  0.1f,  {{"people", c}, {"two_people", c}}},
      {3,  0.1f,  {{"people", c}, {"three_people", c}, {"group_of_people", 0.3f * c}}},
      {4,  0.1f,  {{"people", c}, {"group_of_people", 0.4f * c}}},
      {12, 0.1f,  {{"people", c}, {"group_of_people", c}, {"crowd", c}}},
  };
  // clang-format on
  for (CountCase const& k : cases) {
    Tagger const tagger;
    misc::ImageWrapper wrapper(_picture());
    auto const results =
        tagger.annotateIntermediate(_photo(wrapper, _frontalFaces(k.faces, k.firstWidth)));
    std::string const what = std::to_string(k.faces) + " faces";
    ASSERT_EQ(results.size(), k.faces + 1) << what;
    EXPECT_EQ(results[0].annotationResult.regionIndex, 1);
    _expectTags(_tags(results[0].annotationResult), k.image, what);
    for (std::size_t i = 1; i < results.size(); ++i) {
      EXPECT_EQ(results[i].annotationResult.regionIndex, 10000 + static_cast<int>(i));
      _expectTags(_tags(results[i].annotationResult), {{"frontal_face", c}}, what);
    }
    EXPECT_EQ(tagger.classifier->calls, static_cast<int>(k.faces)) << what;
  }
}

TEST(PortraitTaggerTest, AFacesAttributesBecomeItsTags) {
  Attributes const given = {{attributes::AGE, {11, 0.5f, 0.5f}},
                            {attributes::GENDER, {13, 0.8f, 0.2f}},
                            {attributes::EYES, {18, 0.9f, 0.1f}},
                            {attributes::MOUTH, {15, 0.7f, 0.7f}},
                            {attributes::BEARD, {24, 0.9f, 0.1f}},
                            {attributes::GLASSES, {21, 0.6f, 0.4f}},
                            {attributes::EYES_OPEN_SCORE, {101, 0.1f, 0.1f}},
                            {attributes::SMILE_SCORE, {100, 0.7f, 0.7f}}};
  Tagger const tagger(given, true);
  misc::ImageWrapper wrapper(_picture());
  auto const results = tagger.annotateIntermediate(_photo(wrapper, _frontalFaces(1)));
  ASSERT_EQ(results.size(), 2u);
  float const c = 0.99f;
  _expectTags(_tags(results[0].annotationResult),
              {{"people", c},
               {"one_person", c},
               {"portrait", c},
               {"all_eyes_closed", c},
               {"overall_eyes_open_score", 0.1f * c},
               {"overall_smile_score", 0.7f * c}},
              "photo");
  _expectTags(_tags(results[1].annotationResult),
              {{"frontal_face", c},
               {"male", 0.8f * c},
               {"adult", 0.5f * c},
               {"eyes_closed", 0.9f * c},
               {"smiling", 0.7f * c},
               {"beard", 0.9f * c},
               {"glasses", 0.6f * c},
               {"eyes_open_score", 0.1f * c},
               {"smile_score", 0.7f * c}},
              "face");
  // The summary: the mouth's and the gender's raw values, 0.5 for the rest.
  EXPECT_EQ(results[0].intermediateResult.regionIndex, 1);
  EXPECT_EQ(results[0].intermediateResult.values,
            (std::vector<float>{0.5f, 0.7f, 0.2f, 0.5f, 0.5f}));
  EXPECT_EQ(results[1].intermediateResult.regionIndex, 10001);
  EXPECT_EQ(results[1].intermediateResult.values, (std::vector<float>{1.0f, 100.0f}));

  // annotate gives the same tags without the intermediate values.
  misc::ImageWrapper again(_picture());
  auto const tags = tagger.annotate(_photo(again, _frontalFaces(1)));
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[1].regionIndex, 10001);
  EXPECT_EQ(tags[1].annotations.size(), results[1].annotationResult.annotations.size());
}

TEST(PortraitTaggerTest, SmallAndTurnedAwayFaces) {
  float const c = 0.99f;
  Attributes const closedEyes = {{attributes::EYES, {18, 0.9f, 0.1f}},
                                 {attributes::MOUTH, {16, 0.8f, 0.2f}}};
  // Two frontal faces with eyes closed: everybody's eyes are closed.
  {
    Tagger const tagger(closedEyes);
    misc::ImageWrapper wrapper(_picture());
    auto const results = tagger.annotate(_photo(wrapper, _frontalFaces(2)));
    _expectTags(_tags(results[0]), {{"people", c}, {"two_people", c}, {"all_eyes_closed", c}},
                "two closed");
  }
  // One of them 40 x 40 pixels: not classified, so not known to be closed.
  {
    Tagger const tagger(closedEyes);
    misc::ImageWrapper wrapper(_picture());
    auto faces = _frontalFaces(1);
    faces.push_back(faceRegion(10002, {0.5f, 0.5f}, {0.04f, 0.05f}));
    auto const results = tagger.annotateIntermediate(_photo(wrapper, faces));
    EXPECT_EQ(tagger.classifier->calls, 1);
    _expectTags(_tags(results[0].annotationResult), {{"people", c}, {"two_people", c}}, "small");
    // The unclassified face's mouth counts with its reset raw value 0.
    EXPECT_EQ(results[0].intermediateResult.values,
              (std::vector<float>{0.5f, 0.1f, 0.0f, 0.5f, 0.5f}));
  }
  // A frontal face of 50 x 80 pixels: only "frontal_face", but identified.
  {
    Tagger const tagger(closedEyes, true);
    misc::ImageWrapper wrapper(_picture());
    auto const results = tagger.annotateIntermediate(
        _photo(wrapper, {faceRegion(10001, {0.5f, 0.5f}, {0.05f, 0.1f})}));
    EXPECT_EQ(tagger.classifier->calls, 0);
    _expectTags(_tags(results[1].annotationResult), {{"frontal_face", c}}, "50 x 80");
    EXPECT_EQ(results[1].intermediateResult.values, (std::vector<float>{1.0f, 50.0f}));
  }
}

TEST(PortraitTaggerTest, WithoutAFrontalFaceTheSummaryStaysUnknown) {
  // With faces but none frontal, the mouth and gender of the summary were
  // 0 / 0 and the external face extractor stored NaN.
  Tagger const tagger({}, true);
  misc::ImageWrapper wrapper(_picture());
  auto const results = tagger.annotateIntermediate(_photo(
      wrapper, {faceRegion(10001, {0.3f, 0.5f}, {0.1f, 0.1f}, segmentation::FACE_REGION_1),
                faceRegion(10002, {0.6f, 0.5f}, {0.1f, 0.1f}, segmentation::FACE_REGION_1)}));
  ASSERT_EQ(results.size(), 3u);
  float const c = 0.99f;
  _expectTags(_tags(results[0].annotationResult), {{"people", c}, {"two_people", c}}, "photo");
  for (std::size_t i : {1u, 2u}) {
    _expectTags(_tags(results[i].annotationResult), {{"other_face", c}}, "face");
    EXPECT_TRUE(results[i].intermediateResult.values.empty());
  }
  EXPECT_EQ(results[0].intermediateResult.values, std::vector<float>(5, 0.5f));
  EXPECT_EQ(tagger.classifier->calls, 0);
}

// Outlines faces as BoxAligner does; counts the faces it is given.
class CountingAligner : public testing::BoxAligner {
 public:
  std::vector<face::AlignedFace> align(cv::Mat const& image,
                                       std::vector<cv::RotatedRect> const& faces) const override {
    given += static_cast<int>(faces.size());
    return BoxAligner::align(image, faces);
  }

  mutable int given = 0;
};

TEST(PortraitTaggerTest, AnEyeBoxUnderAPixelFramesNoFace) {
  // A face at the photo's edge is framed again from the middle of its eyes;
  // an eye box under a pixel (one the segmenter clipped at the photo's
  // edge) was read as an eye all the same, and the framing started from a
  // point on the edge. Such a face is now cut as its region lies, and
  // still tagged.
  struct EyeCase {
    char const* name;
    segmentation::RegionPoint leftEye;
    float leftSide;
    bool framed;
  };
  // clang-format off
  EyeCase const cases[] = {
      {"both eyes in the photo",            {0.07f, 0.45f}, 0.04f,    true},
      {"the left eye under a pixel",        {0.0f, 0.45f},  0.0005f,  false},
  };
  // clang-format on
  for (EyeCase const& c : cases) {
    SCOPED_TRACE(c.name);
    Tagger tagger({}, true);
    auto const aligner = std::make_shared<CountingAligner>();
    tagger.regionAligner_ = aligner;
    // 200 pixels wide, its left side on the photo's left edge.
    auto const face = faceRegion(10001, {0.1f, 0.5f}, {0.2f, 0.25f});
    face->setLeftEye(c.leftEye, c.leftSide, c.leftSide, 0.0f);
    face->setRightEye({0.13f, 0.45f}, 0.04f, 0.04f, 0.0f);
    misc::ImageWrapper wrapper(_picture());
    auto const results = tagger.annotateIntermediate(_photo(wrapper, {face}));
    ASSERT_EQ(results.size(), 2u);
    _expectTags(_tags(results[1].annotationResult), {{"frontal_face", 0.99f}}, c.name);
    EXPECT_EQ(aligner->given > 0, c.framed);
    if (!c.framed) {
      // Its identity is made from the region's own cut-out.
      EXPECT_EQ(results[1].intermediateResult.values, (std::vector<float>{1.0f, 200.0f}));
    }
  }
}

TEST(PortraitTaggerTest, RefusesRegionsItCannotRead) {
  std::string const owner = "TaggerFace: ";
  Tagger const tagger;
  auto const rectangle = std::make_shared<segmentation::RectangularImageRegion>(
      "FaceRegionSegmenter", 0, 10001, segmentation::RegionPoint{0.1f, 0.1f}, 0.2f, 0.2f);
  auto const whole = std::make_shared<segmentation::RectangularImageRegion>(
      "WholeImageSegmenter", 0, 1, segmentation::RegionPoint{0.0f, 0.0f}, 1.0f, 1.0f);
  struct RefusedCase {
    int wholeImageRegions;
    std::vector<misc::ImageWrapper::RegionPointer> faces;
    std::string error;
  };
  // clang-format off
  RefusedCase const cases[] = {
      {0, _frontalFaces(1), owner + "No region segmented by WholeImageSegmenter"},
      {2, _frontalFaces(1), owner + "No region segmented by WholeImageSegmenter"},
      {1, {rectangle},      owner + "Expected face image region from face segmenter!"},
      {1, {faceRegion(10001, {0.5f, 0.5f}, {0.1f, 0.1f}, segmentation::FACE_REGION_2)},
       owner + "Unexpected region type from face segmenter!"},
  };
  // clang-format on
  for (RefusedCase const& c : cases) {
    misc::ImageWrapper wrapper(_picture());
    for (int i = 0; i < c.wholeImageRegions; ++i) wrapper.addImageRegion(whole);
    wrapper.addImageRegions(c.faces);
    EXPECT_EQ(testing::errorText([&] { tagger.annotateIntermediate(wrapper); }), c.error);
  }

  // No face region: no tags at all, not even for the photo.
  misc::ImageWrapper noFaces(_picture());
  EXPECT_TRUE(tagger.annotateIntermediate(_photo(noFaces, {})).empty());

  misc::ImageWrapper narrow(cv::Mat(4000, 255, CV_8UC3, cv::Scalar::all(0)));
  EXPECT_EQ(testing::errorText([&] { tagger.annotateIntermediate(_photo(narrow, {})); }),
            "AlgorithmsException: 100: ImageWrapper: Image is too small.");

  // A vocabulary without index 104 fails when everybody's eyes are closed.
  qor::testing::TempFolder folder;
  std::string const without104 = (folder.path() / "labels.xml").string();
  {
    std::string text = ::qor::testing::readFile(_labels());
    std::size_t const line = text.find("<leaf name=\"all_eyes_closed\"");
    text.erase(line, text.find('\n', line) - line);
    std::ofstream(without104) << text;
  }
  Tagger const closed({{attributes::EYES, {18, 0.9f, 0.1f}}}, false, without104);
  misc::ImageWrapper wrapper(_picture());
  EXPECT_EQ(testing::errorText([&] { closed.annotate(_photo(wrapper, _frontalFaces(1))); }),
            "assignTags - Unrecognized id 104");

  tagging::TaggerFace unloaded;
  misc::ImageWrapper early(_picture());
  EXPECT_EQ(testing::errorText([&] { unloaded.annotate(early); }),
            owner + "loadResources() has to be called first!");
}

class PortraitTaggerSetUpTest : public ::testing::Test {
 protected:
  void TearDown() override { misc::NeuralNetFactory::instance().reset(); }

  static misc::NeuralNetFactory& factory(std::string const& identifier = "face_identifier_fixed",
                                         std::string const& labels = _labels()) {
    std::vector<testing::TestNetwork> networks = {
        {"faceClassifier", "face_classifier_fixed", 224, "", 0, labels}};
    testing::TaskMap tasks = {{{"PortraitTagger", "FACE_CLASSIFICATION"}, "faceClassifier"}};
    if (!identifier.empty()) {
      networks.emplace_back("faceIdentifierResNet", identifier, 224);
      tasks[{"PortraitTagger", "FACE_IDENTIFICATION"}] = "faceIdentifierResNet";
    }
    return testing::configureFactory(networks, tasks);
  }

  static PluginParameters parameters() {
    return {{"PortraitTagger",
             {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
              {"FACE_REGION_SEGMENTER", "FaceRegionSegmenter"}}}};
  }
};

// The tagger of the static library, to see whether it resizes once.
class SharingTagger : public tagging::TaggerFace {
 public:
  using TaggerFace::sharedResize_;
};

TEST_F(PortraitTaggerSetUpTest, TagsWithTheConstantNetworks) {
  SharingTagger tagger;
  tagger.setNeuralNetFactory(&factory());
  tagger.setPluginParameters(parameters());
  tagger.loadResources();
  EXPECT_NE(tagger.sharedResize_, nullptr) << "both networks take 224 x 224 the same way";
  EXPECT_TRUE(tagger.getAnnotations().contains("frontal_face"));
  EXPECT_FALSE(tagger.getAnnotations().contains("faces"));

  misc::ImageWrapper wrapper(_picture());
  auto const results = tagger.annotateIntermediate(_photo(wrapper, _frontalFaces(1)));
  ASSERT_EQ(results.size(), 2u);
  float const c = 0.99f;
  // Age class 2, gender 0.9, eyes 0.9, glasses class 0, smile output 0.2.
  _expectTags(_tags(results[1].annotationResult),
              {{"frontal_face", c},
               {"female", 0.9f * c},
               {"young_adult", c},
               {"eyes_closed", 0.9f * c},
               {"smiling", 0.8f * c},
               {"no_glasses", 0.8f * c},
               {"eyes_open_score", 0.1f * c},
               {"smile_score", 0.8f * c}},
              "face");
  std::vector<float> identity(128, 0.0f);
  identity[0] = 0.5f;
  identity[1] = -0.25f;
  identity[2] = 2.0f;
  EXPECT_EQ(results[1].intermediateResult.values, identity);

  // Without an identifier the faces carry no identity.
  tagging::TaggerFace withoutIdentifier;
  withoutIdentifier.setNeuralNetFactory(&factory(""));
  withoutIdentifier.setPluginParameters(parameters());
  withoutIdentifier.loadResources();
  misc::ImageWrapper again(_picture());
  auto const unidentified = withoutIdentifier.annotateIntermediate(_photo(again, _frontalFaces(1)));
  EXPECT_TRUE(unidentified.at(1).intermediateResult.values.empty());
}

TEST_F(PortraitTaggerSetUpTest, AFaceWithoutAPictureLosesItsTagsNotThePhoto) {
  // A face region with no width (the segmenter's, for a face fitted far
  // larger than the photo) was cut into an empty picture, and resizing it
  // for the networks failed the photo: it lost every tag, descriptor and
  // region. Now that face alone goes without tags and identity; it still
  // counts among the photo's faces, and the photo's wrapper names it.
  tagging::TaggerFace tagger;
  tagger.setNeuralNetFactory(&factory());
  tagger.setPluginParameters(parameters());
  tagger.loadResources();
  misc::ImageWrapper wrapper(_picture());
  auto faces = _frontalFaces(1);
  faces.push_back(testing::regionOfNoWidth(10002));
  auto const results = tagger.annotateIntermediate(_photo(wrapper, faces));
  ASSERT_EQ(results.size(), 3u);
  float const c = 0.99f;
  Tags const image = _tags(results[0].annotationResult);
  EXPECT_NE(std::find(image.begin(), image.end(), std::pair<std::string, float>{"two_people", c}),
            image.end())
      << ::testing::PrintToString(image);
  EXPECT_EQ(results[1].annotationResult.regionIndex, 10001);
  EXPECT_FALSE(results[1].annotationResult.annotations.empty());
  EXPECT_EQ(results[1].intermediateResult.values.size(), 128u);
  EXPECT_EQ(results[2].annotationResult.regionIndex, 10002);
  EXPECT_TRUE(results[2].annotationResult.annotations.empty());
  EXPECT_EQ(results[2].intermediateResult.regionIndex, 10002);
  EXPECT_TRUE(results[2].intermediateResult.values.empty());
  ASSERT_EQ(testing::leftOutFaces(wrapper),
            std::vector<std::string>{"PortraitTagger 10002: empty picture"});
  // The turned rectangle's bounds on the 1000 x 800 photo: 0.86 of its
  // height, turned by 35 degrees, reaches 394 pixels across and 564 down.
  cv::Rect2f const& box = wrapper.getLeftOutFaces().front().box;
  EXPECT_NEAR(box.width * 1000.0f, 394.0f, 1.0f);
  EXPECT_NEAR(box.height * 800.0f, 564.0f, 1.0f);
  EXPECT_NEAR(box.x + box.width / 2.0f, 0.65f, 1e-3f);
}

TEST_F(PortraitTaggerSetUpTest, RefusesWhatItCannotUse) {
  std::string const owner = "TaggerFace: ";
  tagging::TaggerFace tagger;
  EXPECT_EQ(testing::errorText([&] { tagger.setPluginParameters(parameters()); }),
            owner + "setNeuralNetFactory() has to be called first!");
  EXPECT_EQ(testing::errorText([&] { tagger.loadResources(); }),
            owner + "setNeuralNetFactory() has to be called first!");

  qor::testing::TempFolder folder;
  std::string const other = (folder.path() / "labels.xml").string();
  std::ofstream(other) << testing::definitionFile(R"(<leaf name="a" index="0"/>)");
  EXPECT_EQ(testing::errorText([&] { tagger.setNeuralNetFactory(&factory("", other)); }),
            owner + "xml annotations file does not match");

  tagger.setNeuralNetFactory(&factory("face_identifier_two"));
  struct ParameterCase {
    PluginParameters parameters;
    std::string error;
  };
  // clang-format off
  ParameterCase const cases[] = {
      {{{"FocusCheckTagger", {}}},                                       owner + "Required plugin parameters not found!"},
      {{{"PortraitTagger", {{"FACE_REGION_SEGMENTER", "F"}}}},           owner + "Empty segmenter name in parameter WHOLE_IMAGE_SEGMENTER"},
      {{{"PortraitTagger", {{"WHOLE_IMAGE_SEGMENTER", "W"}}}},           owner + "Empty segmenter name in parameter FACE_REGION_SEGMENTER"},
  };
  // clang-format on
  for (ParameterCase const& c : cases) {
    EXPECT_EQ(testing::errorText([&] { tagger.setPluginParameters(c.parameters); }), c.error);
  }
  tagger.setPluginParameters(parameters());
  EXPECT_EQ(testing::errorText([&] { tagger.loadResources(); }),
            owner + "Expected one output name in face identifier network, got 2");
}

}  // namespace portrait_tagger_test
}  // namespace qor::algorithms
