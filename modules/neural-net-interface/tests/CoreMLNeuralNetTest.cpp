#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "TestSupport.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNetFactory.hpp"
#include "qor/neural_net_interface/NotANumberOutputs.hpp"
#include "qor/neural_net_interface/platform/Model.hpp"
#include "qor/testing/CommaLocale.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/Gate.hpp"

namespace qor::neural_net_interface {
namespace core_ml_neural_net_test {

namespace fs = std::filesystem;
using testing::expectThrowWithMessage;
using testing::modelPath;
using Outputs = std::unordered_map<std::string, std::shared_ptr<Tensor>>;

std::vector<int> dimsOf(const Tensor& tensor) {
  return std::vector<int>(tensor.shape()->begin(), tensor.shape()->end());
}

std::shared_ptr<Tensor> floatTensor(const Shape& shape, const std::vector<float>& values) {
  return std::make_shared<Tensor>(reinterpret_cast<const std::uint8_t*>(values.data()), shape,
                                  UnderlyingDataType::FLOAT32);
}

std::shared_ptr<Tensor> intTensor(const Shape& shape, const std::vector<std::int32_t>& values) {
  return std::make_shared<Tensor>(reinterpret_cast<const std::uint8_t*>(values.data()), shape,
                                  UnderlyingDataType::INT32);
}

class CoreMLNeuralNetTest : public testing::CacheFixture {
 protected:
  static std::shared_ptr<NeuralNet> load(const std::string& path, unsigned streams = 1,
                                         Device device = Device::DEFAULT,
                                         const std::string& name = "net") {
    return createNeuralNet(InferenceEngine::CORE_ML, "", path, device,
                           ThreadConfiguration(1, streams), name, TensorLayout::NHWC, "");
  }
};

TEST_F(CoreMLNeuralNetTest, FactoryMakesACoreMLNetworkAndRefusesTheOthers) {
  const auto net = load(modelPath("identity"), 1, Device::DEFAULT, "N");
  EXPECT_EQ(net->getInferenceEngine(), InferenceEngine::CORE_ML);
  EXPECT_EQ(net->getName(), "N");
  EXPECT_TRUE(isAvailableInferenceEngine(InferenceEngine::CORE_ML));
  EXPECT_FALSE(isAvailableInferenceEngine(InferenceEngine::INTEL));
  EXPECT_FALSE(isAvailableInferenceEngine(InferenceEngine::ONNX_RUNTIME));
  expectThrowWithMessage<std::runtime_error>(
      [] { isAvailableInferenceEngine(static_cast<InferenceEngine>(0)); },
      "neural_net_interface: isAvailableInferenceEngine: given inference engine not implemented");

  const auto create = [](int engine, const std::string& definition) {
    createNeuralNet(static_cast<InferenceEngine>(engine), definition, "/no/such/model",
                    Device::DEFAULT, ThreadConfiguration(1, 1), "x", TensorLayout::NHWC, "");
  };
  expectThrowWithMessage<std::invalid_argument>(
      [&] {
        createNeuralNet(InferenceEngine::CORE_ML, "def.prototxt", modelPath("identity"),
                        Device::DEFAULT, ThreadConfiguration(1, 1), "x", TensorLayout::NHWC, "");
      },
      "neural_net_interface: CoreML: parameter definitionFilePath should be empty. Provide "
      ".mlmodel file in modelFilePath");
  expectThrowWithMessage<std::runtime_error>(
      [&] { create(3, ""); },
      "neural_net_interface: ONNX Runtime neural net not available (check build config)");
  expectThrowWithMessage<std::runtime_error>(
      [&] { create(1, ""); },
      "neural_net_interface: intel inference engine not available (check build config)");
  for (const int engine : {0, 4}) {
    expectThrowWithMessage<std::runtime_error>(
        [&] { create(engine, ""); },
        "neural_net_interface: given inference engine not implemented");
  }

  terminate();
  const auto outputs = net->forward(floatTensor(Shape{1, 2, 3}, {1, 2, 3, 4, 5, 6}), {});
  EXPECT_EQ(outputs.at("output")->flattenAsFloat(), (std::vector<float>{1, 2, 3, 4, 5, 6}))
      << "terminate() leaves live networks working";
}

TEST_F(CoreMLNeuralNetTest, LoadFailuresKeepTheirTexts) {
  expectThrowWithMessage<std::invalid_argument>(
      [] { load("/no/such/Net.mlmodel"); },
      "neural_net_interface: CoreML: model file not found: /no/such/Net.mlmodel");
  // A pool without instances would make every call wait forever.
  expectThrowWithMessage<std::invalid_argument>(
      [] { load(modelPath("identity"), 0); },
      "neural_net_interface: CoreML: number of streams must be at least 1");
  expectThrowWithMessage<std::runtime_error>(
      [] { load(modelPath("identity"), 1, Device::OPENVINO_GPU); },
      "CoreMLNeuralNetWrapper: neural_net_interface: CoreML: Given device (OPENVINO_GPU) not "
      "supported!");

  const fs::path broken = temp_.path() / "Broken.mlmodel";
  testing::writeFile(broken, "no model");
  try {
    load(broken.string());
    ADD_FAILURE() << "a broken model loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(
                  "CoreMLNeuralNetWrapper: Unable to compile model on the device: ", 0),
              0u)
        << e.what();
  }
}

TEST_F(CoreMLNeuralNetTest, LayerNamesAndInputShapes) {
  const auto heads = load(modelPath("heads"));
  EXPECT_EQ(heads->getInputNames(), (std::vector<std::string>{"features"}));
  EXPECT_EQ(heads->getOutputNames(), (std::vector<std::string>{"1", "2", "10", "count", "map"}));
  EXPECT_EQ(static_cast<std::vector<int>&>(*heads->getInputShape()), (std::vector<int>{1, 6}));
  expectThrowWithMessage<std::runtime_error>(
      [&] { heads->getLayerNames(true); },
      "neural_net_interface: CoreML: getLayerNames: not implemented");

  const auto dynamic = load(modelPath("dynamic"));
  EXPECT_EQ(static_cast<std::vector<int>&>(*dynamic->getInputShape()),
            (std::vector<int>{1, -1, 3}));

  const auto tokens = load(modelPath("tokens"));
  EXPECT_EQ(tokens->getInputNames(), (std::vector<std::string>{"attention_mask", "input_ids"}));
  expectThrowWithMessage<std::runtime_error>(
      [&] { tokens->getInputShape(); },
      "neural_net_interface: CoreML: getInputShape: bad number of input layers in network. "
      "expected 1, got 2");
  expectThrowWithMessage<std::invalid_argument>(
      [&] {
        tokens->forward(intTensor(Shape{1, 2}, {1, 2}), {});
      },
      "neural_net_interface: CoreML: bad number of input layers in network. Expected 1.");

  const auto scalar = load(modelPath("scalar"));
  expectThrowWithMessage<std::invalid_argument>(
      [&] { scalar->getInputShape(); },
      "neural_net_interface: CoreML: getInputShape: input constraints are given in unknown format");
}

// The 3x3 convolution of the generated model (weights 0.5, bias 1, zero
// padding) over an NHWC batch, computed by hand.
float expectedConvolution(const std::vector<cv::Mat>& images, int item, int row, int col) {
  float sum = 0.0f;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int y = row + dy;
      const int x = col + dx;
      if (y < 0 || y >= 4 || x < 0 || x >= 6) {
        continue;
      }
      const auto pixel = images[item].at<cv::Vec3b>(y, x);
      sum += pixel[0] + pixel[1] + pixel[2];
    }
  }
  return 0.5f * sum + 1.0f;
}

TEST_F(CoreMLNeuralNetTest, RunsOnAnImageTensor) {
  std::vector<cv::Mat> images(2, cv::Mat(4, 6, CV_8UC3));
  for (int item = 0; item < 2; ++item) {
    images[item] = cv::Mat(4, 6, CV_8UC3);
    cv::randu(images[item], 0, 256);
  }
  const auto net = load(modelPath("conv"));
  // The uint8 image tensor goes in as it is, converted by the model.
  const auto outputs = net->forward(std::make_shared<ImageTensor>(images), {"features"});
  ASSERT_EQ(outputs.size(), 1u);
  const auto* features = dynamic_cast<const ImageTensor*>(outputs.at("features").get());
  ASSERT_NE(features, nullptr) << "a four-dimensional output is an image tensor";
  EXPECT_EQ(dimsOf(*features), (std::vector<int>{2, 4, 6, 2}));
  EXPECT_EQ(features->shape()->layout(), TensorLayout::NCHW);
  const auto values = features->flattenAsFloat();
  for (int item = 0; item < 2; ++item) {
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 6; ++col) {
        const float expected = expectedConvolution(images, item, row, col);
        for (int channel = 0; channel < 2; ++channel) {
          EXPECT_FLOAT_EQ(values[((item * 4 + row) * 6 + col) * 2 + channel], expected);
        }
      }
    }
  }

  // A plain uint8 tensor is not converted, and refused.
  const auto bytes = std::make_shared<Tensor>(Shape{2, 4, 6, 3}, UnderlyingDataType::UINT8);
  expectThrowWithMessage<std::runtime_error>([&] { net->forward(bytes, {}); },
                                             "Unsupported data type!");
}

// A network of three instances run one pass at a time keeps to one of
// them, the only one that reads the model's weights.
TEST_F(CoreMLNeuralNetTest, PassesOneAtATimeKeepToTheInstanceThatKeepsItsWeights) {
  using namespace std::chrono_literals;
  platform::Model::releaseIdleNetworks(0s);  // the networks of earlier tests
  const auto net = load(modelPath("conv"), /*streams=*/3);
  EXPECT_EQ(platform::Model::releaseIdleNetworks(0s), 0u) << "one instance has read the network";
  std::vector<cv::Mat> images{cv::Mat(4, 6, CV_8UC3), cv::Mat(4, 6, CV_8UC3)};
  for (cv::Mat& image : images) cv::randu(image, 0, 256);
  const auto image = std::make_shared<ImageTensor>(images);
  const auto features = [&] { return net->forward(image, {"features"}).at("features"); };
  const std::vector<float> first = features()->flattenAsFloat();
  for (int pass = 0; pass < 4; ++pass) EXPECT_EQ(features()->flattenAsFloat(), first) << pass;
  EXPECT_EQ(platform::Model::releaseIdleNetworks(0s), 1u)
      << "only the instance that ran is read again: the others never read the network";
}

TEST_F(CoreMLNeuralNetTest, GridPooledModelsRunWhenTheImageIsNoMultipleOfTheGrid) {
  // The model tool pooled a 5 x 5 image into 5 x 5 cells instead of 3 x 3
  // when asked for a grid of 3, so the written model failed in every run.
  const auto net = load(modelPath("pooled"));
  const auto outputs =
      net->forward(floatTensor(Shape{1, 3, 5, 5}, std::vector<float>(75, 1.0f)), {});
  // Every cell averages to 1: output j is (j + 1) times the mean feature.
  const auto scores = outputs.at("scores")->flattenAsFloat();
  ASSERT_EQ(scores.size(), 2u);
  EXPECT_NEAR(scores[0], 1.0f, 1e-5);
  EXPECT_NEAR(scores[1], 2.0f, 1e-5);
}

TEST_F(CoreMLNeuralNetTest, TableModelsAnswerTheirTableWhateverTheInput) {
  const auto net = load(modelPath("table"));
  cv::Mat dark(8, 8, CV_8UC3, cv::Scalar::all(0));
  cv::Mat noise(8, 8, CV_8UC3);
  cv::randu(noise, 0, 256);
  for (const cv::Mat& image : {dark, noise}) {
    const auto outputs = net->forward(std::make_shared<ImageTensor>(image), {});
    ASSERT_EQ(outputs.size(), 3u);
    // The two given rows, then zeros up to the declared six.
    std::vector<float> rows(24, 0.0f);
    for (int i = 0; i < 8; ++i) rows[i] = static_cast<float>(i + 1);
    EXPECT_EQ(dimsOf(*outputs.at("rows")), (std::vector<int>{1, 6, 4}));
    EXPECT_EQ(outputs.at("rows")->flattenAsFloat(), rows);
    EXPECT_EQ(outputs.at("pair")->flattenAsFloat(), (std::vector<float>{0.3f, -0.7f}));
    EXPECT_EQ(outputs.at("zeros")->flattenAsFloat(), (std::vector<float>{0, 0, 0}));
  }
}

// A plug-in leaves out a score that is not a number, so NaN from a trained
// network that broke down went unnoticed like the NaN of a placeholder
// output. Every pass now counts, for its thread, the float outputs it returns
// that hold a NaN and that the model does not name untrained.
TEST_F(CoreMLNeuralNetTest, NotANumberFromTrainedOutputsIsCountedForThePassesThread) {
  const auto net = load(modelPath("nan"));
  const auto features = floatTensor(Shape{1, 4}, {1, 2, 3, 4});
  struct Case {
    std::vector<std::string> outputs;
    std::size_t counted;
  };
  // clang-format off
  const Case cases[] = {
      {{},                                        1},
      {{"trained"},                               1},
      {{"trained", "untrained"},                  1},
      {{"untrained"},                             0},
      {{"untrained", "placeholder", "finite"},    0},
      {{"counts", "finite"},                      0},
  };
  // clang-format on
  takeNotANumberOutputs();
  for (const Case& c : cases) {
    net->forward(features, c.outputs);
    EXPECT_EQ(takeNotANumberOutputs(), c.counted) << ::testing::PrintToString(c.outputs);
  }
  net->forward(features, {"trained"});
  net->forward(features, {"trained"});
  std::async(std::launch::async, [&] { net->forward(features, {"trained"}); }).get();
  EXPECT_EQ(takeNotANumberOutputs(), 2u) << "the passes of this thread";
  EXPECT_EQ(takeNotANumberOutputs(), 0u) << "taking them sets the count to 0";
}

TEST_F(CoreMLNeuralNetTest, RunsAModelWithAOneDimensionalInput) {
  // OpenCV holds a one-dimensional blob as n x 1, so every call on a model
  // with a one-dimensional input was refused as having the wrong shape.
  const auto net = load(modelPath("vector"));
  const auto outputs = net->forward(floatTensor(Shape{4}, {1, 2, 3, 4}), {});
  const auto& same = *outputs.at("same");
  EXPECT_EQ(dimsOf(same), (std::vector<int>{4}));
  EXPECT_EQ(same.flattenAsFloat(), (std::vector<float>{1, 2, 3, 4}));
  expectThrowWithMessage<std::runtime_error>(
      [&] {
        net->forward(floatTensor(Shape{5}, {1, 2, 3, 4, 5}), {});
      },
      "Unable to process inference: the input values has the shape (5) but the model takes (4)");
}

TEST_F(CoreMLNeuralNetTest, NamedOutputsComeBackUnderTheirNames) {
  const auto net = load(modelPath("heads"));
  const auto outputs = net->forward(floatTensor(Shape{1, 6}, {1, 2, 3, 4, 5, 9}), {});
  // The mean of the features is 4; output j is scale * (j + 1) * 4 + bias.
  ASSERT_EQ(outputs.size(), 5u);
  EXPECT_EQ(outputs.at("10")->flattenAsFloat(), (std::vector<float>{8, 16, 24}));
  EXPECT_EQ(dimsOf(*outputs.at("2")), (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(outputs.at("2")->flattenAsFloat(), (std::vector<float>{5, 9, 13, 17}));
  const auto normalised = outputs.at("1")->flattenAsFloat();
  const float norm = std::sqrt(1.0f + 4 + 9 + 16);
  ASSERT_EQ(normalised.size(), 4u);
  for (int j = 0; j < 4; ++j) {
    EXPECT_NEAR(normalised[j], (j + 1) / norm, 1e-6);
  }
  EXPECT_NE(dynamic_cast<const ImageTensor*>(outputs.at("map").get()), nullptr);
  EXPECT_EQ(dimsOf(*outputs.at("map")), (std::vector<int>{1, 2, 1, 3}));
  const auto& count = *outputs.at("count");
  EXPECT_EQ(count.type(), UnderlyingDataType::INT32);
  std::int32_t counts[2];
  std::memcpy(counts, count.data(), sizeof(counts));
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 4);

  const auto chosen = net->forward(floatTensor(Shape{1, 6}, {1, 2, 3, 4, 5, 9}), {"10", "2"});
  EXPECT_EQ(chosen.size(), 2u);
  expectThrowWithMessage<std::invalid_argument>(
      [&] {
        net->forward(floatTensor(Shape{1, 6}, {1, 2, 3, 4, 5, 9}), {"10", "logits"});
      },
      "neural_net_interface: CoreML: forward: output layer not found: logits");
  try {
    net->forward(floatTensor(Shape{1, 5}, {1, 2, 3, 4, 5}), {});
    ADD_FAILURE() << "an input of the wrong shape was run";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unable to process inference: ", 0), 0u) << e.what();
  }
}

TEST_F(CoreMLNeuralNetTest, RunsOnNamedIntegerTokenInputsOfAnyLength) {
  const auto net = load(modelPath("tokens"));
  for (const int length : {3, 7}) {
    std::vector<std::int32_t> ids(length);
    for (int i = 0; i < length; ++i) {
      ids[i] = 10 * (i + 1);
    }
    const std::vector<std::int32_t> mask(length, 1);
    const auto outputs = net->forward({{"input_ids", intTensor(Shape{1, length}, ids)},
                                       {"attention_mask", intTensor(Shape{1, length}, mask)}},
                                      {"embedding"});
    // Features: the mean id 5 * (length + 1) and the mean mask 1.
    const float mean = (5.0f * (length + 1) + 1.0f) / 2.0f;
    const auto embedding = outputs.at("embedding")->flattenAsFloat();
    ASSERT_EQ(embedding.size(), 4u);
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(embedding[j], (j + 1) * mean, 1e-4) << length;
    }
  }
  expectThrowWithMessage<std::invalid_argument>(
      [&] {
        net->forward(Outputs{{"input_ids", intTensor(Shape{1, 1}, {1})}}, {});
      },
      "neural_net_interface: CoreML: number of input layers in network not matching number of "
      "inputs!");
}

TEST_F(CoreMLNeuralNetTest, CompiledModelIsReusedAndRefreshedWhenTheFileChanges) {
  const fs::path model = copyModel("identity", "models/Encoder_coreml.mlmodel");
  const fs::path entry = entryFor(model);
  const auto input = floatTensor(Shape{1, 2, 3}, {1, 2, 3, 4, 5, 6});

  EXPECT_EQ(load(model.string())->getOutputNames(), (std::vector<std::string>{"output"}));
  ASSERT_TRUE(fs::is_directory(entry));
  testing::writeFile(entry / "marker", "");
  EXPECT_EQ(load(model.string())->forward(input, {}).count("output"), 1u);
  EXPECT_TRUE(fs::exists(entry / "marker")) << "the second load reuses the compiled model";

  fs::copy_file(modelPath("identity_changed"), model, fs::copy_options::overwrite_existing);
  fs::last_write_time(model, fs::last_write_time(model) + std::chrono::seconds(2));
  const auto changed = load(model.string());
  EXPECT_EQ(changed->getOutputNames(), (std::vector<std::string>{"changed"}));
  EXPECT_FALSE(fs::exists(entryFor(model) / "marker")) << "a changed model file is compiled again";
}

// The record of which file a compiled model came from was written through a
// stream that grouped the modification time's digits as the process locale
// said, so a change of locale between two runs compiled every model again.
TEST_F(CoreMLNeuralNetTest, CompiledModelIsReusedUnderAnotherProcessLocale) {
  const fs::path model = copyModel("identity", "Locale_coreml.mlmodel");
  const fs::path entry = entryFor(model);
  {
    qor::testing::ScopedNumericLocale const classic(qor::testing::NumericLocale::classic);
    load(model.string());
  }
  testing::writeFile(entry / "marker", "");
  qor::testing::ScopedNumericLocale const comma(qor::testing::NumericLocale::comma);
  EXPECT_EQ(load(model.string())->getOutputNames(), (std::vector<std::string>{"output"}));
  EXPECT_TRUE(fs::exists(entry / "marker")) << "the compiled model is reused";
}

TEST_F(CoreMLNeuralNetTest, ADamagedCachedModelIsCompiledAgain) {
  const fs::path model = copyModel("identity", "Net_coreml.mlmodel");
  load(model.string());
  const fs::path entry = entryFor(model);
  testing::writeFile(entry / "model.onnx", "damaged");
  const auto net = load(model.string(), 2);
  EXPECT_EQ(net->getOutputNames(), (std::vector<std::string>{"output"}));
  EXPECT_GT(fs::file_size(entry / "model.onnx"), 10u);
}

TEST_F(CoreMLNeuralNetTest, SameNamedModelsOfTwoFoldersLoadedAtOnceKeepTheirOwnModel) {
  // Two model files of one name (a translator's encoder per language) share
  // a cache entry; while one network was loading its instances the other
  // replaced the entry, so the first silently ran the other folder's model.
  const fs::path first = copyModel("identity", "de/translation_encoder_coreml.mlmodel");
  const fs::path second = copyModel("identity_changed", "fr/translation_encoder_coreml.mlmodel");
  fs::last_write_time(second, fs::last_write_time(first) + std::chrono::seconds(2));
  constexpr int kRounds = 10;
  constexpr int kThreads = 6;
  int mismatches = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::future<bool>> creators;
    for (int i = 0; i < kThreads; ++i) {
      creators.push_back(std::async(std::launch::async, [&, i] {
        const bool isFirst = i % 2 == 0;
        const auto net = load((isFirst ? first : second).string(), 3);
        const std::string expected = isFirst ? "output" : "changed";
        for (int call = 0; call < 3; ++call) {
          if (net->getOutputNames() != std::vector<std::string>{expected}) {
            return false;
          }
        }
        return true;
      }));
    }
    for (auto& creator : creators) {
      mismatches += creator.get() ? 0 : 1;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// After an idle spell, a compiled copy whose time stamp had changed with the
// same bytes (a touch, a backup restore, a sync tool) failed the passes of
// every instance that had to read it again: one of four concurrent searches
// failed. One damaged in place failed them too, where the model itself was
// there to be compiled again.
TEST_F(CoreMLNeuralNetTest, AChangedCompiledCopyFailsNoConcurrentPass) {
  using namespace std::chrono_literals;
  struct Case {
    const char* change;
    std::function<void(const fs::path&)> apply;
  };
  const std::vector<Case> cases = {
      {"touched",
       [](const fs::path& file) { fs::last_write_time(file, fs::last_write_time(file) + 2s); }},
      {"damaged in place",
       [](const fs::path& file) {
         std::string bytes = qor::testing::readFile(file);
         bytes.resize(bytes.size() / 2);
         testing::writeFile(file, bytes);
       }},
  };
  // Large enough that passes begun together overlap, so that the pool lends
  // every instance: a pass outlasts a time slice of a busy machine (a pass
  // of 1 << 17 rows did not, and on 2 busy cores the instance that kept its
  // weights served every pass of 50 rounds in one run of 8).
  constexpr int kRows = 1 << 20;
  std::vector<float> values(kRows * 3);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 1000);
  const auto input = floatTensor(Shape{1, kRows, 3}, values);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    const fs::path model = copyModel("dynamic", std::string(c.change) + "/Net_coreml.mlmodel");
    const fs::path copy = entryFor(model) / platform::kBundleModelFileName;
    platform::Model::releaseIdleNetworks(0s);
    const auto net = load(model.string(), /*streams=*/4);
    EXPECT_EQ(net->forward(input, {}).at("same")->flattenAsFloat(), values);
    platform::Model::releaseIdleNetworks(0s);
    c.apply(copy);
    const bool damaged = qor::testing::readFile(copy) != qor::testing::readFile(model);

    int failed = 0;
    // Passes begun together may still not overlap, and the instance that
    // kept its weights then serves them all without reading the copy:
    // rounds go on until every instance has run, or until a damaged copy
    // has been compiled again.
    bool settled = false;
    for (int round = 0; round < 50 && !settled; ++round) {
      std::vector<std::future<bool>> passes;
      qor::testing::Gate start;
      for (int i = 0; i < 4; ++i) {
        passes.push_back(std::async(std::launch::async, [&] {
          start.wait();
          try {
            return net->forward(input, {}).at("same")->flattenAsFloat() == values;
          } catch (const std::exception&) {
            return false;
          }
        }));
      }
      start.awaitWaiting(4);
      start.open();
      for (auto& pass : passes) failed += pass.get() ? 0 : 1;
      // Every instance that ran is read again or drops its weights.
      const bool everyInstanceRan = platform::Model::releaseIdleNetworks(0s) == 4;
      settled = everyInstanceRan ||
                (damaged && qor::testing::readFile(copy) == qor::testing::readFile(model));
    }
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(qor::testing::readFile(copy), qor::testing::readFile(model))
        << "a damaged copy is compiled again";
  }
}

// The heads model's outputs for one input, as flat floats in name order.
std::vector<float> runHeads(const NeuralNet& net, int seed) {
  std::vector<float> features(6);
  for (int i = 0; i < 6; ++i) {
    // Positive, so that the normalised output is defined.
    features[i] = static_cast<float>((seed * 7 + i * 3) % 11) * 0.5f + 0.25f;
  }
  const auto outputs = net.forward(floatTensor(Shape{1, 6}, features), {"10", "1", "map"});
  std::vector<float> flat;
  for (const char* name : {"10", "1", "map"}) {
    const auto values = outputs.at(name)->flattenAsFloat();
    flat.insert(flat.end(), values.begin(), values.end());
  }
  return flat;
}

TEST_F(CoreMLNeuralNetTest, ConcurrentInferenceMatchesSerialInference) {
  const auto net = load(modelPath("heads"), 2);
  constexpr int kThreads = 8;
  constexpr int kCallsPerThread = 25;
  std::vector<std::vector<float>> serial;
  for (int seed = 0; seed < kThreads * kCallsPerThread; ++seed) {
    serial.push_back(runHeads(*net, seed));
  }
  std::vector<std::future<int>> workers;
  for (int thread = 0; thread < kThreads; ++thread) {
    workers.push_back(std::async(std::launch::async, [&, thread] {
      int mismatches = 0;
      for (int call = 0; call < kCallsPerThread; ++call) {
        const int seed = thread * kCallsPerThread + call;
        mismatches += runHeads(*net, seed) != serial[seed] ? 1 : 0;
        if (call % 5 == 0) {
          mismatches += net->getOutputNames().size() != 5 ? 1 : 0;
        }
      }
      return mismatches;
    }));
  }
  for (auto& worker : workers) {
    EXPECT_EQ(worker.get(), 0);
  }
}

TEST_F(CoreMLNeuralNetTest, NetworksAreCreatedFromSeveralThreadsAtOnce) {
  std::vector<std::future<std::shared_ptr<NeuralNet>>> creators;
  for (int i = 0; i < 4; ++i) {
    creators.push_back(std::async(
        std::launch::async, [i] { return load(modelPath(i % 2 == 0 ? "heads" : "conv"), 2); }));
  }
  for (auto& creator : creators) {
    EXPECT_EQ(creator.get()->getInputNames().size(), 1u);
  }
}

}  // namespace core_ml_neural_net_test
}  // namespace qor::neural_net_interface
