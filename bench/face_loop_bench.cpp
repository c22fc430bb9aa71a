// The face plug-ins' work on one 24-megapixel photo with 12 faces (blue
// squares, which the build's placeholder detection network takes for
// faces), as the engine runs it once the photo's 1280-pixel copy exists: the
// whole-image and face segmenters, the portrait tagger's annotateIntermediate
// and both extractors' continueIntermediate on its values. Next to it, what
// that work cannot do without: the same number of bare forward calls on
// prepared tensors (two detection runs, then verification, attributes and
// identity per face) and the same number of landmark fits of the dlib model
// on prepared cut-outs. Prints the plug-ins' time as a multiple of that.
// OpenCV runs on one thread. Plug-ins, networks and the landmark model are
// taken from the folder of this executable, where the build puts them; with
// the trained networks there (QOR_REAL_NETWORKS) the squares are no faces,
// and real-networks-bench times the face plug-ins on a photo with faces.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <dlib/image_processing/shape_predictor.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/misc/NeuralNetworkParameters.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "support/FaceNetworks.hpp"
#include "support/FastestRuns.hpp"

namespace {

namespace algorithms = qor::algorithms;
namespace misc = qor::algorithms::misc;
namespace nni = qor::neural_net_interface;

constexpr int FACES = 12;
constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000;
// The photo's 1280-pixel copy is 4.6875 times smaller.
constexpr double TO_PHOTO = static_cast<double>(WIDTH) / 1280;

std::shared_ptr<nni::ImageTensor> _tensor(int side) {
  cv::Mat image(side, side, CV_8UC3);
  cv::randu(image, 0, 256);
  return std::make_shared<nni::ImageTensor>(image);
}

struct Setting {
  Setting() {
    std::string const landmarks = qor::bench::landmarkModel();
    misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
    qor::bench::configureFaceNetworks(factory);
    algorithms::PluginParameters const parameters = qor::bench::facePluginParameters();

    segmenters = algorithms::loadPlugins<algorithms::segmentation::Segmenter>(
        {"WholeImageSegmenter", "FaceRegionSegmenter"}, "");
    segmenters[1]->setNeuralNetFactory(&factory);
    tagger = algorithms::loadPlugins<algorithms::tagging::Tagger>({"PortraitTagger"}, "").front();
    tagger->setNeuralNetFactory(&factory);
    extractors = algorithms::loadPlugins<algorithms::fe::FeatureExtractor>(
        {"FaceIdentityExtractor", "ExternalFaceExtractor"}, "");
    extractors[0]->setNeuralNetFactory(&factory);
    for (auto const& segmenter : segmenters) segmenter->setPluginParameters(parameters);
    tagger->setPluginParameters(parameters);
    for (auto const& extractor : extractors) extractor->setPluginParameters(parameters);
    segmenters[1]->loadResources();
    tagger->loadResources();
    extractors[0]->loadResources();

    // Three rows of four squares of about 230 pixels (a group photo's faces),
    // each over one whole 32-pixel cell of the 1280-pixel copy, on a noisy
    // photo.
    photo = cv::Mat(HEIGHT, WIDTH, CV_8UC3);
    cv::randu(photo, 0, 256);
    for (int i = 0; i < FACES; ++i) {
      cv::Point2d const corner(32 * (6 + 8 * (i % 4)) - 9, 32 * (4 + 6 * (i / 4)) - 9);
      cv::rectangle(photo, cv::Rect(corner * TO_PHOTO, cv::Size2d(50, 50) * TO_PHOTO),
                    cv::Scalar(255, 0, 0), cv::FILLED);
    }

    // What the bare calls take: prepared tensors of every network input,
    // and the faces' cut-outs of the 1280-pixel copy as the aligner makes
    // them, from one run of the plug-ins.
    misc::ImageWrapper wrapper(photo);
    cv::Mat const copy = qor::bench::prepareFaceCopy(wrapper);
    runPlugins(wrapper);
    cutOuts = qor::bench::faceCutOuts(wrapper, copy);
    faces = static_cast<int>(cutOuts.size());
    dlib::deserialize(landmarks) >> predictor;
    detection = _tensor(1280);
    largeDetection = _tensor(320);
    verification = _tensor(128);
    classification = _tensor(224);
    identification = _tensor(224);
    networks = {factory.getNeuralNet("faceDetector", true),
                factory.getNeuralNet("faceVerifier", true),
                factory.getNeuralNet("faceClassifier", true),
                factory.getNeuralNet("faceIdentifierResNet", true)};
  }

  std::size_t runPlugins(misc::ImageWrapper& wrapper) const {
    for (auto const& segmenter : segmenters) segmenter->segment(wrapper);
    auto const tagged = tagger->annotateIntermediate(wrapper);
    std::vector<algorithms::tagging::LocalizedIntermediateResult> intermediate;
    for (auto const& entry : tagged) intermediate.push_back(entry.intermediateResult);
    std::size_t descriptors = 0;
    for (auto const& extractor : extractors) {
      descriptors += extractor->continueIntermediate(intermediate).size();
    }
    return descriptors;
  }

  std::vector<std::shared_ptr<algorithms::segmentation::Segmenter>> segmenters;
  std::shared_ptr<algorithms::tagging::Tagger> tagger;
  std::vector<std::shared_ptr<algorithms::fe::FeatureExtractor>> extractors;
  cv::Mat photo;
  int faces = 0;
  std::vector<cv::Mat> cutOuts;
  dlib::shape_predictor predictor;
  std::shared_ptr<nni::ImageTensor> detection;
  std::shared_ptr<nni::ImageTensor> largeDetection;
  std::shared_ptr<nni::ImageTensor> verification;
  std::shared_ptr<nni::ImageTensor> classification;
  std::shared_ptr<nni::ImageTensor> identification;
  std::vector<std::shared_ptr<nni::NeuralNet>> networks;
};

std::unique_ptr<Setting> setting;

void BM_BareForwardCallsAndFits(benchmark::State& state) {
  Setting const& s = *setting;
  for (auto _ : state) {
    std::size_t outputs = s.networks[0]->forward(s.detection, {}).size();
    outputs += s.networks[0]->forward(s.largeDetection, {}).size();
    for (int i = 0; i < s.faces; ++i) {
      outputs += s.networks[1]->forward(s.verification, {}).size();
      outputs += s.networks[2]->forward(s.classification, {}).size();
      outputs += s.networks[3]->forward(s.identification, {}).size();
    }
    outputs += qor::bench::fitLandmarks(s.predictor, s.cutOuts);
    benchmark::DoNotOptimize(outputs);
  }
}

void BM_FacePlugins(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    misc::ImageWrapper wrapper(setting->photo);
    qor::bench::prepareFaceCopy(wrapper);
    state.ResumeTiming();
    benchmark::DoNotOptimize(setting->runPlugins(wrapper));
  }
}

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 7); }

BENCHMARK(BM_BareForwardCallsAndFits)->Apply(configure);
BENCHMARK(BM_FacePlugins)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  setting = std::make_unique<Setting>();
  std::printf("The face segmenter finds %d of the %d faces.\n", setting->faces, FACES);
  auto const times = qor::bench::runFastest(argc, argv);
  qor::bench::printRelativeTo(
      times, "BM_BareForwardCallsAndFits/iterations:1/repeats:7",
      "The face plug-ins on a 24-megapixel photo with 12 faces, relative to their bare forward "
      "calls and landmark fits:");
  setting.reset();
  misc::NeuralNetFactory::instance().reset();
  return 0;
}
