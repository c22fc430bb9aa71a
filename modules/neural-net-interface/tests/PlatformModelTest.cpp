#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "TestSupport.hpp"
#include "platform/MultiArrayConversion.hpp"
#include "platform/OnnxGraphReader.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLInputMultiArray.hpp"
#include "qor/neural_net_interface/implementation_wrapper/CoreMLInputPixelBuffer.hpp"
#include "qor/neural_net_interface/platform/Model.hpp"
#include "qor/testing/CountingMatAllocator.hpp"
#include "qor/testing/Files.hpp"

namespace qor::neural_net_interface::platform {
namespace {

using implementation_wrapper::CoreMLInputMultiArray;
using implementation_wrapper::CoreMLInputPixelBuffer;
using testing::modelPath;

using qor::testing::readFile;

std::shared_ptr<Model> loadModel(const std::string& name) {
  std::optional<Error> error;
  auto model = Model::modelWithContentsOfURL(modelPath(name), ModelConfiguration{}, error);
  EXPECT_TRUE(model) << (error ? error->localizedDescription : "");
  return model;
}

TEST(OnnxGraphReaderTest, DescribesInputsAndOutputsOfTheGraph) {
  const auto tokens = describeOnnxGraph(readOnnxGraph(readFile(modelPath("tokens"))));
  ASSERT_EQ(tokens.inputDescriptionsByName.size(), 2u);
  const auto& ids = tokens.inputDescriptionsByName.at("input_ids");
  EXPECT_EQ(ids.type, FeatureType::MultiArray);
  ASSERT_TRUE(ids.multiArrayConstraint);
  EXPECT_EQ(ids.multiArrayConstraint->dataType, MultiArrayDataType::Int32)
      << "64-bit integers are offered as Int32";
  EXPECT_EQ(ids.multiArrayConstraint->shape, (std::vector<std::int64_t>{1, 1}));
  const auto& ranges = ids.multiArrayConstraint->shapeConstraint->sizeRangeForDimension;
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].length, 0);
  EXPECT_GT(ranges[1].length, 1) << "the free sequence length";

  const auto heads = describeOnnxGraph(readOnnxGraph(readFile(modelPath("heads"))));
  EXPECT_EQ(heads.outputDescriptionsByName.size(), 5u);
  EXPECT_EQ(heads.outputDescriptionsByName.at("count").multiArrayConstraint->dataType,
            MultiArrayDataType::Int32);
  EXPECT_EQ(heads.outputDescriptionsByName.at("map").multiArrayConstraint->shape,
            (std::vector<std::int64_t>{1, 2, 1, 3}));

  const auto scalar = describeOnnxGraph(readOnnxGraph(readFile(modelPath("scalar"))));
  EXPECT_TRUE(scalar.inputDescriptionsByName.at("value").multiArrayConstraint->shape.empty());

  // Weights that an older exporter listed among the inputs are no inputs.
  const auto legacy = readOnnxGraph(readFile(modelPath("legacy")));
  ASSERT_EQ(legacy.inputs.size(), 1u);
  EXPECT_EQ(legacy.inputs[0].name, "values");
}

TEST(OnnxGraphReaderTest, RefusesMalformedBytes) {
  const std::string model = readFile(modelPath("heads"));
  const std::string cases[] = {
      "",                                                                   // no graph
      "this is text, not a model",                                          // bad wire types
      model.substr(0, model.size() / 2),                                    // truncated
      std::string("\x3a\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12),  // overlong length
  };
  for (const auto& bytes : cases) {
    EXPECT_THROW(readOnnxGraph(bytes), std::runtime_error) << bytes.size();
  }
}

// A protocol-buffer field: key, then a varint value or length and bytes.
std::string varintField(int field, std::uint64_t value) {
  std::string out(1, static_cast<char>(field << 3));
  do {
    out += static_cast<char>((value & 0x7f) | (value > 0x7f ? 0x80 : 0));
    value >>= 7;
  } while (value != 0);
  return out;
}

std::string bytesField(int field, const std::string& bytes) {
  std::string out(1, static_cast<char>(field << 3 | 2));
  out += static_cast<char>(bytes.size());  // the tests keep fields short
  return out + bytes;
}

// A model of one float weight `w` with the given dimensions and raw bytes,
// one node reading `nodeInput` and `w`, input x and output y.
std::string modelWithWeight(std::uint64_t dim, std::size_t rawBytes,
                            const std::string& nodeInput = "x") {
  const std::string weight = varintField(1, dim) + varintField(2, 1) + bytesField(8, "w") +
                             bytesField(9, std::string(rawBytes, '\0'));
  const std::string node =
      bytesField(1, nodeInput) + bytesField(1, "w") + bytesField(2, "y") + bytesField(4, "Add");
  const std::string graph = bytesField(1, node) + bytesField(5, weight) +
                            bytesField(11, bytesField(1, "x")) + bytesField(12, bytesField(1, "y"));
  return varintField(1, 6) + bytesField(7, graph);
}

TEST(OnnxGraphReaderTest, RefusesGraphsThatOpenCvWouldReadPastTheirEnd) {
  // OpenCV's importer crashed on weights shorter than their dimensions and
  // on nodes reading values that nothing produces; such models now stop at
  // the reader.
  EXPECT_EQ(readOnnxGraph(modelWithWeight(3, 12)).inputs.size(), 1u);
  const std::pair<std::string, std::string> cases[] = {
      {modelWithWeight(65212, 12), "the weight w holds another number of values"},
      {modelWithWeight(3, 8), "the weight w holds another number of values"},
      {modelWithWeight(3, 12, "x2"), "a node reads the value x2 that nothing produces"},
  };
  for (const auto& [bytes, message] : cases) {
    try {
      readOnnxGraph(bytes);
      ADD_FAILURE() << "accepted: " << message;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}

// A model names its outputs without trained weights in its metadata; the
// reader knew only the graph, so NaN from a placeholder output and from a
// broken network looked the same.
TEST(OnnxGraphReaderTest, ReadsTheModelsMetadata) {
  using Metadata = std::map<std::string, std::string>;
  const auto nan = describeOnnxGraph(readOnnxGraph(readFile(modelPath("nan"))));
  EXPECT_EQ(nan.creatorDefinedMetadata, (Metadata{{"untrained outputs", "untrained,placeholder"}}));
  EXPECT_TRUE(describeOnnxGraph(readOnnxGraph(readFile(modelPath("table"))))
                  .creatorDefinedMetadata.empty());

  // metadata_props (field 14) are StringStringEntryProto: key 1, value 2.
  const std::string model = modelWithWeight(3, 12);
  const auto entry = [](const std::string& fields) { return bytesField(14, fields); };
  const std::pair<std::string, Metadata> cases[] = {
      {model + entry(bytesField(1, "k") + bytesField(2, "v")), {{"k", "v"}}},
      {entry(bytesField(2, "v") + varintField(3, 7) + bytesField(1, "k")) + model, {{"k", "v"}}},
      {model + entry(bytesField(1, "k") + bytesField(2, "a")) +
           entry(bytesField(1, "k") + bytesField(2, "b")),
       {{"k", "b"}}},
      {model + entry(bytesField(1, "k")), {{"k", ""}}},
  };
  for (const auto& [bytes, metadata] : cases) {
    EXPECT_EQ(readOnnxGraph(bytes).metadata, metadata) << bytes.size();
  }
  EXPECT_THROW(readOnnxGraph(model + entry(varintField(1, 5))), std::runtime_error)
      << "a key that is no text";
}

TEST(PlatformModelTest, PixelBufferAndStridedMultiArrayInputs) {
  // An image goes in as a (1, channels, rows, cols) float array; the model
  // sums its channels per pixel.
  cv::Mat image(4, 6, CV_8UC3);
  cv::randu(image, 0, 256);
  const auto conv = loadModel("conv_nchw");
  ASSERT_TRUE(conv);
  std::optional<Error> error;
  const auto summed = conv->predictionFromFeatures(CoreMLInputPixelBuffer(image, "image"),
                                                   PredictionOptions{}, error);
  ASSERT_TRUE(summed) << error->localizedDescription;
  const auto sum = summed->featureValueForName("sum")->multiArrayValue();
  EXPECT_EQ(sum->shape(), (std::vector<std::int64_t>{1, 1, 4, 6}));
  const auto* sums = static_cast<const float*>(sum->dataPointer());
  const auto pixel = image.at<cv::Vec3b>(2, 5);
  EXPECT_EQ(sums[2 * 6 + 5], pixel[0] + pixel[1] + pixel[2]);

  // A multi-array over foreign memory is read through its strides: this
  // one walks a 3 x 2 buffer column by column.
  float buffer[6] = {0, 1, 2, 3, 4, 5};
  const auto array = MultiArray::initWithDataPointer(buffer, {1, 2, 3}, MultiArrayDataType::Float32,
                                                     {6, 1, 2}, error);
  ASSERT_TRUE(array);
  const auto identity = loadModel("identity");
  const auto same = identity->predictionFromFeatures(CoreMLInputMultiArray(array, "input"),
                                                     PredictionOptions{}, error);
  ASSERT_TRUE(same);
  const auto* values = static_cast<const float*>(
      same->featureValueForName("output")->multiArrayValue()->dataPointer());
  EXPECT_EQ(std::vector<float>(values, values + 6), (std::vector<float>{0, 2, 4, 1, 3, 5}));
  EXPECT_EQ(buffer[1], 1.0f) << "the caller's buffer is left as it was";
}

// An input was converted into a blob that the model kept beside the
// network's own copy of it: every instance of a network held its input
// twice, 20 MB more for a colour image of 1280 x 1280. Only the network's
// copy is kept: of dense floats, and of 8-bit pixels, which the network
// keeps as they are beside the floats it makes of them.
TEST(PlatformModelTest, AnInputIsKeptByTheNetworkAlone) {
  qor::testing::CountingMatAllocator& allocator = qor::testing::countingMatAllocator();
  const std::int64_t rows = 100000;
  const std::vector<std::int64_t> shape = {1, rows, 3};
  std::vector<float> values(static_cast<std::size_t>(rows) * 3);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 256);
  std::vector<std::uint8_t> pixels(values.begin(), values.end());
  const std::size_t bytes = values.size() * sizeof(float);
  struct Input {
    const char* name;
    void* data;
    MultiArrayDataType type;
    std::size_t copyBytes;  // of the network's copy of the input as given
  };
  for (const Input& input :
       {Input{"dense floats", values.data(), MultiArrayDataType::Float32, 0},
        Input{"8-bit pixels", pixels.data(), MultiArrayDataType::UInt8, pixels.size()}}) {
    const auto model = loadModel("dynamic");
    ASSERT_TRUE(model);
    std::optional<Error> error;
    const auto array = MultiArray::initWithDataPointer(input.data, shape, input.type,
                                                       MultiArray::denseStrides(shape), error);
    ASSERT_TRUE(array) << input.name;
    const std::size_t before = allocator.alive();
    {
      const auto out = model->predictionFromFeatures(CoreMLInputMultiArray(array, "values"),
                                                     PredictionOptions{}, error);
      ASSERT_TRUE(out) << input.name << ": " << error->localizedDescription;
      const auto* same = static_cast<const float*>(
          out->featureValueForName("same")->multiArrayValue()->dataPointer());
      EXPECT_EQ(std::vector<float>(same, same + values.size()), values) << input.name;
    }
    // The network's input as floats and its output (with the pixels as
    // given); a converted copy of the input kept made it three.
    EXPECT_LE(allocator.alive() - before, 2 * bytes + input.copyBytes) << input.name;
  }
}

// One multi-array layout of the conversion table: shape and strides in
// elements over a buffer of `elements` values.
struct ConversionCase {
  const char* name;
  std::vector<std::int64_t> shape;
  std::vector<std::int64_t> strides;
  std::int64_t elements;
};

// Element i of the test buffers: distinct values of every element type, with
// fractions and negatives where the type holds them.
double sourceValue(std::int64_t i) { return (i % 2 == 0 ? 1.0 : -1.0) * (0.25 * i + 3.0); }

template <class T>
std::vector<T> sourceBuffer(std::int64_t elements) {
  std::vector<T> buffer;
  for (std::int64_t i = 0; i < elements; ++i) {
    buffer.push_back(static_cast<T>(sourceValue(i)));
  }
  return buffer;
}

// The plain reading of the conversion: every element on its own, through the
// strides of its multi-index, in row-major order.
template <class T>
std::vector<float> elementByElement(const std::vector<T>& buffer, const ConversionCase& c) {
  std::int64_t count = 1;
  for (const auto dim : c.shape) count *= dim;
  std::vector<float> values;
  for (std::int64_t i = 0; i < count; ++i) {
    std::int64_t rest = i;
    std::int64_t offset = 0;
    for (std::size_t d = c.shape.size(); d-- > 0;) {
      offset += (rest % c.shape[d]) * c.strides[d];
      rest /= c.shape[d];
    }
    values.push_back(static_cast<float>(buffer[static_cast<std::size_t>(offset)]));
  }
  return values;
}

template <class T>
void expectConversionAsElementByElement(MultiArrayDataType type, const ConversionCase& c) {
  std::vector<T> buffer = sourceBuffer<T>(c.elements);
  std::optional<Error> error;
  const auto array =
      MultiArray::initWithDataPointer(buffer.data(), c.shape, type, c.strides, error);
  ASSERT_TRUE(array) << c.name;
  const std::vector<float> expected = elementByElement(buffer, c);
  const cv::Mat blob = multiArrayToBlob(*array);
  ASSERT_TRUE(blob.isContinuous());
  ASSERT_EQ(blob.total(), expected.size()) << c.name;
  const auto* values = blob.ptr<float>();
  EXPECT_EQ(std::vector<float>(values, values + expected.size()), expected) << c.name;
}

TEST(MultiArrayConversionTest, EveryTypeAndLayoutGivesTheElementsInRowMajorOrder) {
  const std::vector<ConversionCase> cases = {
      {"dense", {2, 3, 4}, {12, 4, 1}, 24},
      {"single element", {1}, {1}, 1},
      {"transposed", {3, 2}, {1, 3}, 6},
      {"channels last read as channels first", {1, 3, 2, 2}, {12, 1, 6, 3}, 12},
      {"padded rows", {2, 3}, {5, 1}, 8},
      {"every other element", {2, 3}, {6, 2}, 12},
      {"repeated row", {3, 4}, {0, 1}, 4},
      {"no dimensions", {}, {}, 1},
  };
  for (const auto& c : cases) {
    expectConversionAsElementByElement<float>(MultiArrayDataType::Float32, c);
    expectConversionAsElementByElement<double>(MultiArrayDataType::Double, c);
    expectConversionAsElementByElement<std::int32_t>(MultiArrayDataType::Int32, c);
    expectConversionAsElementByElement<cv::float16_t>(MultiArrayDataType::Float16, c);
  }
}

TEST(MultiArrayConversionTest, ABlobOfTheSameShapeIsFilledInPlace) {
  std::vector<float> first = sourceBuffer<float>(6);
  std::vector<float> second = sourceBuffer<float>(12);
  std::optional<Error> error;
  const auto a = MultiArray::initWithDataPointer(first.data(), {2, 3}, MultiArrayDataType::Float32,
                                                 {3, 1}, error);
  const auto b = MultiArray::initWithDataPointer(second.data() + 6, {2, 3},
                                                 MultiArrayDataType::Float32, {3, 1}, error);
  const auto wide = MultiArray::initWithDataPointer(second.data(), {3, 4},
                                                    MultiArrayDataType::Float32, {4, 1}, error);
  ASSERT_TRUE(a && b && wide);
  cv::Mat blob;
  multiArrayToBlob(*a, blob);
  const uchar* memory = blob.data;
  multiArrayToBlob(*b, blob);
  EXPECT_EQ(blob.data, memory) << "the same shape again must not allocate";
  EXPECT_EQ(blob.at<float>(1, 2), second[11]);
  // Another shape takes memory of its own size, with every element written.
  multiArrayToBlob(*wide, blob);
  ASSERT_EQ(blob.total(), 12u);
  EXPECT_EQ(std::vector<float>(blob.ptr<float>(), blob.ptr<float>() + 12), second);
}

TEST(PlatformModelTest, RefusesMissingAndUnfittingInputs) {
  const auto identity = loadModel("identity");
  std::optional<Error> error;
  EXPECT_FALSE(identity->predictionFromFeatures(
      CoreMLInputPixelBuffer(cv::Mat(2, 3, CV_8UC1), "other"), PredictionOptions{}, error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription, "the feature input is required but not specified");

  error.reset();
  EXPECT_FALSE(identity->predictionFromFeatures(
      CoreMLInputPixelBuffer(cv::Mat(2, 3, CV_8UC1), "input"), PredictionOptions{}, error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription,
            "the input input has the shape (1, 1, 2, 3) but the model takes (1, 2, 3)");

  error.reset();
  EXPECT_FALSE(
      MultiArray::initWithDataPointer(nullptr, {1}, MultiArrayDataType::Float32, {1}, error));
  EXPECT_TRUE(error);
  error.reset();
  float value = 0;
  EXPECT_FALSE(
      MultiArray::initWithDataPointer(&value, {1, 1}, MultiArrayDataType::Float32, {1}, error));
  EXPECT_TRUE(error);
}

TEST(PlatformModelTest, OutputDeclarationsBeyond64BitsFallBackToTheBlobShape) {
  // A model file that declared an output whose fixed sizes multiply beyond
  // 64 bits made the output conversion divide by a wrapped-around zero and
  // brought the process down.
  const std::int64_t huge = std::int64_t{1} << 32;
  const std::vector<std::vector<std::int64_t>> declarations = {
      {1, huge, huge, 1},  // another rank than the blob, one free size
      {1, huge, huge},     // the blob's rank, one free size
  };
  const int blobDims[] = {1, 2, 3};
  const cv::Mat blob(3, blobDims, CV_32F, cv::Scalar(1.0f));
  for (const auto& shape : declarations) {
    FeatureDescription description;
    description.name = "output";
    description.type = FeatureType::MultiArray;
    MultiArrayConstraint constraint;
    constraint.shape = shape;
    ShapeConstraint ranges;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      ranges.sizeRangeForDimension.push_back({shape[i], i == 0 ? 1000 : 0});
    }
    constraint.shapeConstraint = ranges;
    description.multiArrayConstraint = constraint;
    const auto array = blobToMultiArray(blob, description);
    EXPECT_EQ(array->shape(), (std::vector<std::int64_t>{1, 2, 3})) << shape.size();
  }
}

TEST(PlatformModelTest, LoadingReportsWhatIsWrong) {
  testing::TempFolder temp;
  std::optional<Error> error;
  EXPECT_FALSE(Model::modelWithContentsOfURL((temp.path() / "missing.onnx").string(),
                                             ModelConfiguration{}, error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription.rfind("cannot open the model file ", 0), 0u);

  // An empty bundle folder holds no model.
  error.reset();
  EXPECT_FALSE(Model::modelWithContentsOfURL(temp.path().string(), ModelConfiguration{}, error));
  EXPECT_TRUE(error);
}

// An idle network is read again from its file, which drops what its passes
// left allocated, and computes the same afterwards. A network that has not
// run, that ran lately, or whose file has changed since it was loaded is
// left as it is.
TEST(PlatformModelTest, IdleNetworksAreReadAgainAndComputeTheSame) {
  using namespace std::chrono_literals;
  testing::TempFolder temp;
  const std::string kept = (temp.path() / "kept.onnx").string();
  const std::string changed = (temp.path() / "changed.onnx").string();
  std::filesystem::copy_file(modelPath("conv_nchw"), kept);
  std::filesystem::copy_file(modelPath("conv_nchw"), changed);
  // Networks other tests of this process ran are no longer idle-tested here.
  Model::releaseIdleNetworks(0s);

  std::optional<Error> error;
  const auto first = Model::modelWithContentsOfURL(kept, ModelConfiguration{}, error);
  const auto second = Model::modelWithContentsOfURL(changed, ModelConfiguration{}, error);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Model::releaseIdleNetworks(0s), 0u) << "neither has run";

  cv::Mat image(4, 6, CV_8UC3);
  cv::randu(image, 0, 256);
  const auto sums = [&](Model& model) {
    const auto output = model.predictionFromFeatures(CoreMLInputPixelBuffer(image, "image"),
                                                     PredictionOptions{}, error);
    EXPECT_TRUE(output);
    if (!output) return std::vector<float>();
    const auto* values = static_cast<const float*>(
        output->featureValueForName("sum")->multiArrayValue()->dataPointer());
    return std::vector<float>(values, values + 24);
  };
  const std::vector<float> before = sums(*first);
  EXPECT_EQ(sums(*second), before);
  EXPECT_EQ(Model::releaseIdleNetworks(1h), 0u) << "both ran just now";

  std::filesystem::copy_file(modelPath("identity"), changed,
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(Model::releaseIdleNetworks(0s), 1u) << "only the one whose file is unchanged";
  EXPECT_EQ(sums(*first), before);
  EXPECT_EQ(sums(*second), before);
}

// Networks made from one file (one per thread that runs it) hold one copy
// of the weights until they run: the others read the file at their first
// pass. Idle, the one that ran last is read again and the others drop
// their weights and read the file again at their next pass, even when the
// file has been removed meanwhile. Where the file has been rewritten, none
// is dropped.
TEST(PlatformModelTest, IdleNetworksOfOneFileKeepOneCopyOfTheWeights) {
  using namespace std::chrono_literals;
  testing::TempFolder temp;
  const std::string file = (temp.path() / "shared.onnx").string();
  std::filesystem::copy_file(modelPath("conv_nchw"), file);
  Model::releaseIdleNetworks(0s);

  std::optional<Error> error;
  std::vector<std::shared_ptr<Model>> models;
  for (int i = 0; i < 3; ++i) {
    models.push_back(Model::modelWithContentsOfURL(file, ModelConfiguration{}, error));
    ASSERT_TRUE(models.back()) << i;
  }
  cv::Mat image(4, 6, CV_8UC3);
  cv::randu(image, 0, 256);
  const auto sums = [&](Model& model) {
    const auto output = model.predictionFromFeatures(CoreMLInputPixelBuffer(image, "image"),
                                                     PredictionOptions{}, error);
    EXPECT_TRUE(output) << (error ? error->localizedDescription : "");
    if (!output) return std::vector<float>();
    const auto* values = static_cast<const float*>(
        output->featureValueForName("sum")->multiArrayValue()->dataPointer());
    return std::vector<float>(values, values + 24);
  };
  EXPECT_EQ(Model::releaseIdleNetworks(0s), 0u) << "only the first has read the network";
  const std::vector<float> expected = sums(*models[0]);
  EXPECT_EQ(sums(*models[1]), expected);

  EXPECT_EQ(Model::releaseIdleNetworks(1h), 0u) << "they ran just now";
  EXPECT_EQ(Model::releaseIdleNetworks(0s), 2u)
      << "the one that ran last read again, the other one that ran dropped";
  std::filesystem::remove(file);
  for (const auto& model : models) EXPECT_EQ(sums(*model), expected);

  // Another file, rewritten in place after the load: the networks that have
  // read it keep their weights, and one that has not says why it cannot run.
  const std::string changed = (temp.path() / "changed.onnx").string();
  std::filesystem::copy_file(modelPath("conv_nchw"), changed);
  std::vector<std::shared_ptr<Model>> readers;
  for (int i = 0; i < 3; ++i) {
    readers.push_back(Model::modelWithContentsOfURL(changed, ModelConfiguration{}, error));
    ASSERT_TRUE(readers.back()) << i;
  }
  EXPECT_EQ(sums(*readers[0]), expected);
  EXPECT_EQ(sums(*readers[1]), expected);
  std::filesystem::copy_file(modelPath("identity"), changed,
                             std::filesystem::copy_options::overwrite_existing);
  models.clear();
  EXPECT_EQ(Model::releaseIdleNetworks(0s), 0u);
  EXPECT_EQ(sums(*readers[0]), expected);
  EXPECT_EQ(sums(*readers[1]), expected);
  error.reset();
  EXPECT_FALSE(readers[2]->predictionFromFeatures(CoreMLInputPixelBuffer(image, "image"),
                                                  PredictionOptions{}, error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->localizedDescription,
            "the model file has changed since the network was first read");
}

// After an idle spell had dropped their weights, networks whose file had
// been touched, or rewritten with the same bytes (a backup restore, a sync
// tool), refused every pass: only the file's time stamp had changed. A file
// rewritten with other bytes of the same size is still refused, with the
// code that lets the caller make the network anew.
TEST(PlatformModelTest, NetworksReadAFileWhoseStampAloneChanged) {
  using namespace std::chrono_literals;
  namespace fs = std::filesystem;
  const auto later = [](const fs::path& file) {
    fs::last_write_time(file, fs::last_write_time(file) + 2s);
  };
  struct Case {
    const char* change;
    std::function<void(const fs::path&)> apply;
    bool sameBytes;
  };
  const std::vector<Case> cases = {
      {"touched", later, true},
      {"rewritten with its own bytes",
       [&](const fs::path& file) {
         testing::writeFile(file, readFile(file));
         later(file);
       },
       true},
      {"rewritten with other bytes of its size",
       [&](const fs::path& file) {
         std::string bytes = readFile(file);
         bytes[bytes.size() / 2] ^= 0x20;
         testing::writeFile(file, bytes);
         later(file);
       },
       false},
  };
  cv::Mat image(4, 6, CV_8UC3);
  cv::randu(image, 0, 256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    testing::TempFolder temp;
    const fs::path file = temp.path() / "model.onnx";
    fs::copy_file(modelPath("conv_nchw"), file);
    Model::releaseIdleNetworks(0s);
    std::optional<Error> error;
    std::vector<std::shared_ptr<Model>> models;
    for (int i = 0; i < 3; ++i) {
      models.push_back(Model::modelWithContentsOfURL(file.string(), ModelConfiguration{}, error));
      ASSERT_TRUE(models.back());
    }
    const auto run = [&](Model& model) {
      error.reset();
      return model.predictionFromFeatures(CoreMLInputPixelBuffer(image, "image"),
                                          PredictionOptions{}, error);
    };
    for (const auto& model : models) ASSERT_TRUE(run(*model));
    ASSERT_EQ(Model::releaseIdleNetworks(0s), 3u) << "the last read again, the others dropped";

    c.apply(file);
    // The one that ran last kept its weights; the others read the file.
    EXPECT_TRUE(run(*models[2]));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(static_cast<bool>(run(*models[i])), c.sameBytes) << i;
      if (!c.sameBytes) {
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, ErrorCode::ModelFileChanged);
      }
    }
    EXPECT_EQ(Model::releaseIdleNetworks(0s), c.sameBytes ? 3u : 0u)
        << "a file of other bytes keeps its networks as they are";
  }
}

}  // namespace
}  // namespace qor::neural_net_interface::platform
