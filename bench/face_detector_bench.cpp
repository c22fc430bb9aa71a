// The multiscale face detector on a 1280 x 853 photo with 20 faces (blue
// squares, which the build's placeholder detection network takes for
// faces), next to what it cannot do without: the two bare forward calls of
// that network on prepared 1280 x 1280 and 320 x 320 tensors. Decoding both
// runs' maps and suppressing their boxes is timed on its own as well. Prints
// every time as a multiple of the bare forward calls. OpenCV runs on one
// thread. The network is taken from the data folder beside this executable,
// where the build puts it.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/face/SSDFaceDetector.hpp"
#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNetFactory.hpp"
#include "support/FastestRuns.hpp"

namespace {

namespace face = qor::algorithms::face;
namespace nni = qor::neural_net_interface;

constexpr int FACES = 20;

struct Setting {
  Setting() {
    std::string const model = qor::algorithms::getPluginBasePath("").string() +
                              "data/FaceRegionSegmenter/face_detector/face_detector_coreml.mlmodel";
    network = nni::createNeuralNet(nni::InferenceEngine::CORE_ML, "", model, nni::Device::DEFAULT,
                                   {1, 1}, "faceDetector", nni::TensorLayout::NCHW, "");
    qor::algorithms::misc::NeuralNetworkParameterDraft draft;
    draft.inferenceEngine = nni::InferenceEngine::CORE_ML;
    draft.definitionFile = "";
    draft.modelFile = model;
    draft.numThreads = 1;
    draft.numStreams = 1;
    detector = std::make_unique<face::SSDMultiscaleFaceDetector>(network, draft.build(), network,
                                                                 draft.build());
    names = network->getOutputNames();

    // Five columns of four squares of 100 pixels, each over one whole
    // 64-pixel cell, on a noisy grey photo.
    photo = cv::Mat(853, 1280, CV_8UC3);
    cv::randu(photo, 0, 256);
    for (int i = 0; i < FACES; ++i) {
      cv::Point const cell(64 * (2 + 4 * (i % 5)), 64 * (1 + 3 * (i / 5)));
      cv::rectangle(photo, cv::Rect(cell - cv::Point(18, 18), cv::Size(100, 100)),
                    cv::Scalar(255, 0, 0), cv::FILLED);
    }
    cv::Mat padded;
    cv::copyMakeBorder(photo, padded, 0, 1280 - photo.rows, 0, 0, cv::BORDER_CONSTANT,
                       cv::Scalar::all(0));
    cv::Mat quarter;
    cv::resize(padded, quarter, cv::Size(), 0.25, 0.25, cv::INTER_LINEAR);
    small = std::make_shared<nni::ImageTensor>(padded);
    large = std::make_shared<nni::ImageTensor>(quarter);
    smallOutputs = network->forward(small, names);
    largeOutputs = network->forward(large, names);
    found = detector->detect(photo).size();
  }

  std::shared_ptr<nni::NeuralNet> network;
  std::unique_ptr<face::SSDMultiscaleFaceDetector> detector;
  std::vector<std::string> names;
  cv::Mat photo;
  std::shared_ptr<nni::ImageTensor> small;
  std::shared_ptr<nni::ImageTensor> large;
  face::NetworkOutputs smallOutputs;
  face::NetworkOutputs largeOutputs;
  std::size_t found = 0;
};

std::unique_ptr<Setting> setting;

void BM_BareForwardCalls(benchmark::State& state) {
  for (auto _ : state) {
    auto const a = setting->network->forward(setting->small, setting->names);
    auto const b = setting->network->forward(setting->large, setting->names);
    benchmark::DoNotOptimize(a.size() + b.size());
  }
}

void BM_MultiscaleDetect(benchmark::State& state) {
  for (auto _ : state) {
    auto const faces = setting->detector->detect(setting->photo);
    benchmark::DoNotOptimize(faces.data());
  }
}

void BM_DecodeAndSuppress(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<face::RawFaceDetection> boxes =
        face::determineBoxes(setting->names, setting->smallOutputs, 1.0);
    std::vector<face::RawFaceDetection> const large =
        face::determineBoxes(setting->names, setting->largeOutputs, 4.0);
    boxes.insert(boxes.end(), large.begin(), large.end());
    auto const kept = face::suppressFaceBoxes(boxes);
    benchmark::DoNotOptimize(kept.data());
  }
}

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 9, 3); }

BENCHMARK(BM_BareForwardCalls)->Apply(configure);
BENCHMARK(BM_MultiscaleDetect)->Apply(configure);
BENCHMARK(BM_DecodeAndSuppress)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  setting = std::make_unique<Setting>();
  std::printf("The detector finds %zu of the %d faces.\n", setting->found, FACES);
  auto const times = qor::bench::runFastest(argc, argv);
  qor::bench::printRelativeTo(
      times, "BM_BareForwardCalls/iterations:3/repeats:9",
      "Multiscale face detection on 1280 x 853 with 20 faces, relative to the two bare forward "
      "calls on prepared tensors:");
  setting.reset();
  return 0;
}
