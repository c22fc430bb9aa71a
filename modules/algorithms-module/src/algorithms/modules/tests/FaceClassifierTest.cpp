// The face record and the two classifiers that fill it: the attributes the
// attribute network's six outputs give, their bands and limits, the sizes
// refused before anything is written, and the identity vector.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "NetworkTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/face/Face.hpp"
#include "qor/algorithms/face/FaceClassifier.hpp"
#include "qor/algorithms/misc/ImagePreprocessing.hpp"

namespace qor::algorithms {
namespace face_classifier_test {

using face::NO_ANNOTATION;
namespace attributes = face::attributes;

// A float tensor of shape [1, 0]. Its shape counts no elements instead of
// refusing the zero, so it flattens to nothing, as an empty output would.
class EmptyTensor : public testing::Tensor {
 public:
  // FLOAT32 matches the element type of the floatTensor outputs it stands in for, so only the zero
  // element count sets it apart.
  EmptyTensor() {
    shape_ = std::make_shared<ZeroShape>();
    type_ = neural_net_interface::UnderlyingDataType::FLOAT32;
  }

 private:
  struct ZeroShape : testing::Shape {
    ZeroShape() : testing::Shape{1, 0} {}
    std::int32_t total() const override { return 0; }
  };
};

// The attribute network's answer, one list per output (an empty list gives
// an empty output).
struct AttributeOutputs {
  // The defaults pass every size check; age scores expect class 2, giving AGE index 10 (classes 0
  // to 4 map to 8 to 12), and 0.5 for gender and smile lies between their bands.
  std::vector<float> age = {0, 0, 1, 0, 0};
  std::vector<float> beard = {0.5f};
  std::vector<float> eyes = {0.5f};
  std::vector<float> gender = {0.5f};
  // With 0.6 first, glasses classify as index 20 unless a case changes them.
  std::vector<float> glasses = {0.6f, 0.3f, 0.1f};
  std::vector<float> smile = {0.5f};

  // Each list becomes a [1, n] float tensor under the output name the classifier reads; an empty
  // list becomes an EmptyTensor, so size checks see zero values.
  testing::Outputs tensors() const {
    testing::Outputs outputs;
    auto const add = [&](char const* name, std::vector<float> const& values) {
      outputs[name] = values.empty()
                          ? std::make_shared<EmptyTensor>()
                          : testing::floatTensor({1, static_cast<int>(values.size())}, values);
    };
    // Names are case sensitive map keys; dropping one makes the classifier's lookup throw, as the
    // refusal test shows.
    add("Age", age);
    add("Beard", beard);
    add("Eyes", eyes);
    add("Gender", gender);
    add("Glasses", glasses);
    add("Smile", smile);
    return outputs;
  }
};

// The default answer changed by `change`.
template <typename Change>
AttributeOutputs _with(Change change) {
  AttributeOutputs outputs;
  change(outputs);
  return outputs;
}

// Only frontal faces are classified by classify; the non-frontal variant checks that they are left
// untouched.
face::Face _face(bool frontal = true) {
  return face::Face(3, cv::RotatedRect({0.5f, 0.5f}, {0.2f, 0.3f}, 0.0f),
                    cv::Mat(80, 80, CV_8UC3, cv::Scalar(10, 20, 30)), frontal);
}

face::Face _classified(testing::Outputs const& outputs) {
  // misc::Noop takes the place of the Resize used below, so the cut-out is handed over as it is.
  face::DefaultFaceClassifier const classifier(testing::FakeNeuralNet::answering(outputs),
                                               std::make_shared<misc::Noop>());
  face::Face face = _face();
  // classifyFace works on the one face directly, so the frontal flag is not consulted here.
  classifier.classifyFace(face);
  return face;
}

// index is the class code or NO_ANNOTATION; value and raw are compared within 1e-6.
struct Expected {
  std::string_view key;
  std::uint32_t index;
  float value;
  float raw;
};

void _expectAttributes(face::Face const& face, std::vector<Expected> const& expected,
                       std::string const& what) {
  for (Expected const& e : expected) {
    face::FaceAttribute const* const attribute = face.attribute(e.key);
    // ASSERT in a void helper returns only from the helper, so a missing attribute skips its
    // checks but not the caller's remaining cases.
    ASSERT_NE(attribute, nullptr) << what << " " << e.key;
    EXPECT_EQ(attribute->getIndex(), e.index) << what << " " << e.key;
    EXPECT_NEAR(attribute->getValue(), e.value, 1e-6) << what << " " << e.key;
    EXPECT_NEAR(attribute->getRawValue(), e.raw, 1e-6) << what << " " << e.key;
  }
}

TEST(FaceRecordTest, ResetClearsTheClassesButKeepsTheScores) {
  face::Face face = _face();
  // A new face holds the six class attributes, all NO_ANNOTATION, and no score attributes.
  EXPECT_EQ(face.attributes.size(), 6u);
  for (std::string_view key : {attributes::AGE, attributes::BEARD, attributes::EYES,
                               attributes::GENDER, attributes::GLASSES, attributes::MOUTH}) {
    ASSERT_NE(face.attribute(key), nullptr) << key;
    EXPECT_EQ(face.attribute(key)->getIndex(), NO_ANNOTATION) << key;
  }
  face.setAttribute(attributes::AGE, {9, 0.5f, 0.5f});
  face.setAttribute(attributes::SMILE_SCORE, {100, 0.25f, 0.25f});
  // Reset returns AGE to NO_ANNOTATION but keeps SMILE_SCORE at 0.25, and it does not create
  // EYES_OPEN_SCORE.
  face.resetAttributes();
  EXPECT_EQ(face.attribute(attributes::AGE)->getIndex(), NO_ANNOTATION);
  EXPECT_EQ(face.attribute(attributes::SMILE_SCORE)->getValue(), 0.25f);
  EXPECT_EQ(face.attribute(attributes::EYES_OPEN_SCORE), nullptr);

  // The summary's attributes, whose count is the external descriptors' length.
  std::vector<std::string_view> const summary(face::CLASSIFIED_FACE_ATTRIBUTES.begin(),
                                              face::CLASSIFIED_FACE_ATTRIBUTES.end());
  // The comparison is ordered, so the order of the summary list is part of what is checked.
  EXPECT_EQ(summary,
            (std::vector<std::string_view>{"EYES", "MOUTH", "GENDER", "GLASSES", "BEARD"}));
}

TEST(DefaultFaceClassifierTest, AttributesFromTheSixOutputs) {
  // Traced from the cases: the age expectation sum(i * p_i) is rounded, 2.5 to class 3 (index 11).
  // Gender at or below 0.4 gives 13 with value 1 - output, and at or above 0.6 gives 14. A beard
  // is judged only for gender 13 with an age class above 1: 0.85 gives 24 and 0.15 gives 23. Eyes
  // at 0.85 give 18 and at 0.15 give 17, and glasses class 22 clears them. Smile at 0.4 gives 15
  // and at 0.6 gives 16. EYES_OPEN_SCORE and SMILE_SCORE take 1 - output.
  struct ClassifyCase {
    std::string what;
    AttributeOutputs outputs;
    std::vector<Expected> expected;
  };
  // clang-format off
  ClassifyCase const cases[] = {
      {"expectation 2.5 rounds up to class 3",
       _with([](auto& o) { o.age = {0, 0, 0.5f, 0.5f, 0}; }),
       {{attributes::AGE, 11, 0.5f, 0.5f}}},
      {"expectation 0.4: the youngest class judges neither gender nor beard",
       _with([](auto& o) { o.age = {0.6f, 0.4f, 0, 0, 0}; o.gender = {0.2f}; o.beard = {0.9f}; }),
       {{attributes::AGE, 8, 0.6f, 0.6f}, {attributes::GENDER, NO_ANNOTATION, 0, 0},
        {attributes::BEARD, NO_ANNOTATION, 0, 0}}},
      {"class 1 judges the gender but not the beard",
       _with([](auto& o) { o.age = {0, 1, 0, 0, 0}; o.gender = {0.2f}; o.beard = {0.9f}; }),
       {{attributes::GENDER, 13, 0.8f, 0.2f}, {attributes::BEARD, NO_ANNOTATION, 0, 0}}},
      {"gender between the bands: no gender, so no beard",
       _with([](auto& o) { o.gender = {0.5f}; o.beard = {0.9f}; }),
       {{attributes::GENDER, NO_ANNOTATION, 0, 0}, {attributes::BEARD, NO_ANNOTATION, 0, 0}}},
      {"gender bands are inclusive, the high one has no beard",
       _with([](auto& o) { o.gender = {0.6f}; o.beard = {0.9f}; }),
       {{attributes::GENDER, 14, 0.6f, 0.6f}, {attributes::BEARD, NO_ANNOTATION, 0, 0}}},
      {"low gender at 0.4 with a beard at 0.85",
       _with([](auto& o) { o.gender = {0.4f}; o.beard = {0.85f}; }),
       {{attributes::GENDER, 13, 0.6f, 0.4f}, {attributes::BEARD, 24, 0.85f, 0.15f}}},
      {"low gender without a beard at 0.15",
       _with([](auto& o) { o.gender = {0.1f}; o.beard = {0.15f}; }),
       {{attributes::BEARD, 23, 0.85f, 0.85f}}},
      {"glasses that hide the eyes",
       _with([](auto& o) { o.glasses = {0.1f, 0.2f, 0.7f}; o.eyes = {0.95f}; }),
       {{attributes::GLASSES, 22, 0.7f, 0.8f}, {attributes::EYES, NO_ANNOTATION, 0, 0},
        {attributes::EYES_OPEN_SCORE, 101, 0, 0}}},
      {"equal glasses scores: the first wins",
       _with([](auto& o) { o.glasses = {0.4f, 0.4f, 0.2f}; }),
       {{attributes::GLASSES, 20, 0.4f, 0.6f}}},
      {"eyes closed at 0.85",
       _with([](auto& o) { o.eyes = {0.85f}; }),
       {{attributes::EYES, 18, 0.85f, 0.15f}, {attributes::EYES_OPEN_SCORE, 101, 0.15f, 0.15f}}},
      {"eyes open at 0.15",
       _with([](auto& o) { o.eyes = {0.15f}; }),
       {{attributes::EYES, 17, 0.85f, 0.85f}, {attributes::EYES_OPEN_SCORE, 101, 0.85f, 0.85f}}},
      {"mouth between the bands, smile score still set",
       _with([](auto& o) { o.smile = {0.5f}; }),
       {{attributes::MOUTH, NO_ANNOTATION, 0, 0}, {attributes::SMILE_SCORE, 100, 0.5f, 0.5f}}},
      {"not smiling at 0.6",
       _with([](auto& o) { o.smile = {0.6f}; }),
       {{attributes::MOUTH, 16, 0.6f, 0.4f}, {attributes::SMILE_SCORE, 100, 0.4f, 0.4f}}},
      {"smiling at 0.4",
       _with([](auto& o) { o.smile = {0.4f}; }),
       {{attributes::MOUTH, 15, 0.6f, 0.6f}, {attributes::SMILE_SCORE, 100, 0.6f, 0.6f}}},
      {"only the first value of a longer output counts",
       _with([](auto& o) { o.smile = {0.4f, 0.9f}; o.glasses = {0.3f, 0.7f}; }),
       {{attributes::MOUTH, 15, 0.6f, 0.6f}, {attributes::GLASSES, 21, 0.7f, 0.3f}}},
  };
  // clang-format on
  for (ClassifyCase const& c : cases) {
    // Every case classifies a new face, so no attribute carries over from an earlier case.
    _expectAttributes(_classified(c.outputs.tensors()), c.expected, c.what);
  }
}

TEST(DefaultFaceClassifierTest, AgeOutsideTheTableIsKeptAtItsEnds) {
  // Age scores that did not sum to 1 put the expectation past the five-entry
  // table, and the index was read beyond its end.
  struct AgeCase {
    std::vector<float> ages;
    std::uint32_t index;
  };
  // NaN and infinity are fed as age scores to check that a non-finite expectation still yields a
  // table index.
  float const nan = std::numeric_limits<float>::quiet_NaN();
  float const infinity = std::numeric_limits<float>::infinity();
  // clang-format off
  AgeCase const cases[] = {
      {{0, 0, 0, 0, 2},        12},  // expectation 8
      {{0, 0, 0, 0, 1.12f},    12},  // 4.48 rounds to 4
      {{0, 0, 0, 0, 1.125f},   12},  // 4.5 rounds to 5
      {{0, -1, 0, 0, 0},       8},
      {{0, 0, 0, 0, infinity}, 12},
      {{0, 0, 0, nan, 0},      8},
  };
  // clang-format on
  for (AgeCase const& c : cases) {
    // Traced: {0,0,0,0,2} expects 8 and clamps to 12; 1.12 gives 4.48, which rounds to 4 (12);
    // 1.125 gives 4.5, which rounds to 5 and clamps to 12; a score of -1 expects -1 and clamps to
    // 8; infinity gives 12 and NaN gives 8.
    AttributeOutputs outputs;
    outputs.age = c.ages;
    face::Face const face = _classified(outputs.tensors());
    EXPECT_EQ(face.attribute(attributes::AGE)->getIndex(), c.index)
        << ::testing::PrintToString(c.ages);
  }
}

TEST(DefaultFaceClassifierTest, OutputsTooShortAreRefusedBeforeAnythingChanges) {
  // An empty beard, eyes, gender or smile output, or glasses of fewer than
  // two values, were read past their end.
  struct SizeCase {
    std::string error;
    AttributeOutputs outputs;
  };
  // The quoted name is the output checked, not the tensor key; both the four-value and the
  // six-value age outputs are refused, so the age output must have exactly five values. The
  // six-value case also empties beard, yet age is reported, so age is checked first.
  std::string const prefix = "DefaultFaceClassifier: Unexpected output size from network for '";
  // clang-format off
  SizeCase const cases[] = {
      {prefix + "age' result!",     _with([](auto& o) { o.age = {0.25f, 0.25f, 0.25f, 0.25f}; })},
      {prefix + "age' result!",     _with([](auto& o) { o.age = {0, 0, 0, 0, 0, 1}; o.beard = {}; })},
      {prefix + "beard' result!",   _with([](auto& o) { o.beard = {}; })},
      {prefix + "eyes' result!",    _with([](auto& o) { o.eyes = {}; })},
      {prefix + "gender' result!",  _with([](auto& o) { o.gender = {}; })},
      {prefix + "glasses' result!", _with([](auto& o) { o.glasses = {1.0f}; })},
      {prefix + "glasses' result!", _with([](auto& o) { o.glasses = {}; })},
      {prefix + "smile' result!",   _with([](auto& o) { o.smile = {}; })},
  };
  // clang-format on
  for (SizeCase const& c : cases) {
    face::DefaultFaceClassifier const classifier(
        testing::FakeNeuralNet::answering(c.outputs.tensors()), std::make_shared<misc::Noop>());
    face::Face face = _face();
    // AGE is preset to 10 and SMILE_SCORE is left absent, so any write before the refusal would
    // show in the two checks after it.
    face.setAttribute(attributes::AGE, {10, 0.7f, 0.7f});
    EXPECT_EQ(testing::errorText([&] { classifier.classifyFace(face); }), c.error);
    EXPECT_EQ(face.attribute(attributes::AGE)->getIndex(), 10u) << c.error;
    EXPECT_EQ(face.attribute(attributes::SMILE_SCORE), nullptr) << c.error;
  }

  // A missing output fails in the map lookup itself, with the library's message, not with the
  // classifier's size message.
  testing::Outputs withoutSmile = AttributeOutputs().tensors();
  withoutSmile.erase("Smile");
  EXPECT_EQ(testing::errorText([&] { _classified(withoutSmile); }),
            "unordered_map::at: key not found");
}

TEST(DefaultFaceClassifierTest, TheNetworkSeesThePreparedCutOut) {
  auto const network = testing::FakeNeuralNet::answering(AttributeOutputs().tensors());
  face::DefaultFaceClassifier const classifier(
      network, std::make_shared<misc::Resize>(cv::Size(224, 224), misc::ResizeMethod::FILL));
  std::vector<face::Face> faces = {_face(), _face(false)};
  faces[1].setAttribute(attributes::AGE, {12, 0.9f, 0.9f});
  classifier.classify(faces);
  ASSERT_EQ(network->inputs().size(), 1u) << "the face that is not frontal is left alone";
  // The shape is batch, rows, columns, channels, with one input per frontal face.
  EXPECT_EQ(*network->inputs()[0]->shape(), (testing::Shape{1, 224, 224, 3}));
  EXPECT_EQ(faces[0].attribute(attributes::AGE)->getIndex(), 10u);
  EXPECT_EQ(faces[1].attribute(attributes::AGE)->getIndex(), 12u);
  // The skipped face keeps its preset AGE 12 and gains no score attributes.
  EXPECT_EQ(faces[1].attribute(attributes::SMILE_SCORE), nullptr);
}

TEST(DefaultFaceIdentifierTest, StoresTheNamedOutputAsTheDescriptor) {
  std::vector<float> const identity = {0.5f, -2.0f, 3.0f, 0.0f};
  auto const network =
      testing::FakeNeuralNet::answering({{"identity", testing::floatTensor({1, 4}, identity)},
                                         {"other", testing::floatTensor({1, 1}, {7.0f})}});
  // The last argument names the output copied into the descriptor; the other output, "other", is
  // ignored.
  face::DefaultFaceIdentifier const identifier(network, std::make_shared<misc::Noop>(), "identity");
  std::vector<face::Face> faces = {_face(), _face(false)};
  faces[0].descriptor = {9.0f};
  faces[0].setAttribute(attributes::SMILE_SCORE, {100, 0.3f, 0.3f});
  faces[1].descriptor = {9.0f};
  // The frontal face's old descriptor {9} is replaced and its SMILE_SCORE is kept; the non-frontal
  // face keeps {9}.
  identifier.classify(faces);
  EXPECT_EQ(faces[0].descriptor, identity);
  EXPECT_EQ(faces[0].attribute(attributes::SMILE_SCORE)->getValue(), 0.3f);
  EXPECT_EQ(faces[1].descriptor, std::vector<float>{9.0f});

  // An output name the network lacks makes the lookup throw before the descriptor is written, so a
  // new face's descriptor stays empty.
  face::DefaultFaceIdentifier const misnamed(network, std::make_shared<misc::Noop>(), "features");
  face::Face face = _face();
  EXPECT_EQ(testing::errorText([&] { misnamed.classifyFace(face); }),
            "unordered_map::at: key not found");
  EXPECT_TRUE(face.descriptor.empty());
}

}  // namespace face_classifier_test
}  // namespace qor::algorithms
