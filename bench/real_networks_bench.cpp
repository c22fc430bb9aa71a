// The plug-ins that run the trained networks of bin/data (QOR_REAL_NETWORKS)
// on one 24-megapixel photo made of opencv-doc's portrait and double-decker
// bus, OpenCV on one thread, each next to the bare forward calls it cannot
// do without, on tensors prepared beforehand:
// - face segmentation (whole-image and face segmenters on the photo's
//   1280-pixel copy) next to the two detection runs, one verification run
//   per detected box and one landmark fit per face;
// - face identity (the extractor's compute: cutting each face out of the
//   photo, resizing, the network) next to one identity run per face;
// - the scene detector (the 640-pixel copy scaled and padded, the network,
//   decoding and suppression) next to one detection run.
// - a group photo (dlib's bald_guys.jpg, 24 faces) through the face
//   segmenter and the taggers that outline faces by their landmarks (blur
//   level, focus check) next to its two detection runs, one verification
//   run per box the detector's suppression asks about, one run of the
//   small-face focus network per face it classifies and one landmark fit
//   per face (the aligner's own, from the face's region, with no search of
//   its turn).
// Prints each as a multiple of its baseline (the group photo's holds the
// focus check's keypoints and the blur measure, which no forward call
// does), and the whole analysis of the photo by these plug-ins, the
// portrait tagger included, from the decoded photo on (copies made on the
// way). Its second line counts the landmark model's runs on the group photo.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <dlib/image_processing/shape_predictor.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/detection/ObjectDetection.hpp"
#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/face/LandmarkModel.hpp"
#include "qor/algorithms/face/SSDFaceDetector.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/neural_net_interface/ImageTensor.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "support/FaceNetworks.hpp"
#include "support/FastestRuns.hpp"

namespace {

namespace algorithms = qor::algorithms;
namespace misc = qor::algorithms::misc;
namespace nni = qor::neural_net_interface;

constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000;
char const* const PORTRAIT = "/usr/share/doc/opencv-doc/opencv4/html/227943776_1.jpg";
char const* const BUS = "/usr/share/doc/opencv-doc/opencv4/html/pexels_double_decker_bus.jpg";
char const* const GROUP = "/usr/share/doc/libdlib19.1/examples/faces/bald_guys.jpg";
// The focus-check tagger classifies faces of this size by its network.
constexpr float SMALL_FACE = 60.0f;
constexpr float LARGE_FACE = 120.0f;

std::shared_ptr<nni::ImageTensor> _tensor(cv::Mat const& image) {
  return std::make_shared<nni::ImageTensor>(image);
}

// The portrait 3600 pixels high at the left, the bus 2000 pixels wide at the
// right, on grey with a little noise.
cv::Mat _photo() {
  cv::Mat photo(HEIGHT, WIDTH, CV_8UC3, cv::Scalar(120, 120, 120));
  cv::Mat noise(HEIGHT, WIDTH, CV_8UC3);
  cv::randn(noise, 0, 6);
  photo += noise;
  cv::Mat const portrait = cv::imread(PORTRAIT, cv::IMREAD_COLOR);
  cv::Mat const bus = cv::imread(BUS, cv::IMREAD_COLOR);
  if (portrait.empty() || bus.empty()) throw std::runtime_error("opencv-doc's photos are missing");
  cv::resize(portrait, photo(cv::Rect(200, 200, 3600, 3600)), cv::Size(3600, 3600), 0, 0,
             cv::INTER_CUBIC);
  int const busHeight = bus.rows * 2000 / bus.cols;
  cv::resize(bus, photo(cv::Rect(3900, 1000, 2000, busHeight)), cv::Size(2000, busHeight), 0, 0,
             cv::INTER_CUBIC);
  return photo;
}

struct Setting {
  Setting() {
    misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
    qor::bench::configureFaceNetworks(factory);
    algorithms::PluginParameters const parameters = qor::bench::facePluginParameters();
    segmenters = algorithms::loadPlugins<algorithms::segmentation::Segmenter>(
        {"WholeImageSegmenter", "FaceRegionSegmenter"}, "");
    segmenters[1]->setNeuralNetFactory(&factory);
    tagger = algorithms::loadPlugins<algorithms::tagging::Tagger>({"PortraitTagger"}, "").front();
    tagger->setNeuralNetFactory(&factory);
    outliners = algorithms::loadPlugins<algorithms::tagging::Tagger>(
        {"BlurLevelTagger", "FocusCheckTagger"}, "");
    outliners[1]->setNeuralNetFactory(&factory);
    identity =
        algorithms::loadPlugins<algorithms::fe::FeatureExtractor>({"FaceIdentityExtractor"}, "")
            .front();
    identity->setNeuralNetFactory(&factory);
    for (auto const& segmenter : segmenters) segmenter->setPluginParameters(parameters);
    tagger->setPluginParameters(parameters);
    identity->setPluginParameters(parameters);
    segmenters[1]->loadResources();
    tagger->loadResources();
    identity->loadResources();
    for (auto const& outliner : outliners) {
      outliner->setPluginParameters(parameters);
      outliner->loadResources();
    }
    networks = {factory.getNeuralNet("faceDetector", true),
                factory.getNeuralNet("faceVerifier", true),
                factory.getNeuralNet("faceIdentifierResNet", true),
                factory.getNeuralNet("semanticDetector", true)};
    detector = std::make_shared<algorithms::detection::YoloV5Detector>(networks[3]);
    dlib::deserialize(qor::bench::landmarkModel()) >> predictor;

    photo = _photo();
    misc::ImageWrapper wrapper(photo);
    cv::Mat const copy = qor::bench::prepareFaceCopy(wrapper);
    for (auto const& segmenter : segmenters) segmenter->segment(wrapper);
    cutOuts = qor::bench::faceCutOuts(wrapper, copy);
    faces = static_cast<int>(cutOuts.size());
    // The detections the verifier saw: every face, and as many again for
    // the boxes it turns down (a generous count).
    verifications = 2 * faces;

    cv::Mat padded = copy.clone();
    cv::copyMakeBorder(padded, padded, 0, 1280 - padded.rows, 0, 1280 - padded.cols,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
    detection = _tensor(padded);
    cv::Mat small;
    cv::resize(padded, small, cv::Size(320, 320), 0, 0, cv::INTER_LINEAR);
    largeDetection = _tensor(small);
    cv::Mat face(128, 128, CV_8UC3);
    cv::randu(face, 0, 256);
    verification = _tensor(face);
    cv::resize(face, face, cv::Size(224, 224));
    identification = _tensor(face);
    sceneCopy = prepareScene(wrapper);
    scene = _tensor(algorithms::detection::YoloV5Detector::networkInput(sceneCopy));
    prepareGroup(factory);
  }

  // The group photo, its detection tensors, its faces cut out as the
  // aligner cuts them, how many boxes the verifier sees and how many faces
  // the focus network classifies.
  void prepareGroup(misc::NeuralNetFactory& factory) {
    group = cv::imread(GROUP, cv::IMREAD_COLOR);
    if (group.empty()) throw std::runtime_error("dlib's example photos are missing");
    misc::ImageWrapper wrapper(group);
    cv::Mat const copy = qor::bench::prepareFaceCopy(wrapper);
    std::size_t const before = algorithms::face::landmarkModelRuns();
    for (auto const& segmenter : segmenters) segmenter->segment(wrapper);
    groupModelRuns = algorithms::face::landmarkModelRuns() - before;
    groupCopy = copy;
    for (auto const& region : wrapper.getImageRegions("FaceRegionSegmenter")) {
      auto const face =
          std::dynamic_pointer_cast<algorithms::segmentation::FaceImageRegion const>(region);
      groupFaces.push_back(face->getPixelRectangle(copy));
      float const side = std::min(face->getWidth() * static_cast<float>(group.cols),
                                  face->getHeight() * static_cast<float>(group.rows));
      if (side >= SMALL_FACE && side < LARGE_FACE) ++groupSmallFaces;
    }
    // Every box the suppression keeps is verified; where all are faces that
    // is every box it asks about.
    algorithms::face::SSDMultiscaleFaceDetector const detector(
        networks[0], factory.getNeuralNetworkParameters("faceDetector"), networks[0],
        factory.getNeuralNetworkParameters("largeFaceDetector"));
    detector.detect(copy, [this](cv::RotatedRect const&) {
      ++groupVerifications;
      return true;
    });
    cv::Mat padded;
    cv::copyMakeBorder(copy, padded, 0, 1280 - copy.rows, 0, 1280 - copy.cols, cv::BORDER_CONSTANT,
                       cv::Scalar::all(0));
    groupDetection = _tensor(padded);
    cv::Mat small;
    cv::resize(padded, small, cv::Size(320, 320), 0, 0, cv::INTER_LINEAR);
    groupLargeDetection = _tensor(small);
    cv::Mat focus(180, 180, CV_32FC3);
    cv::randu(focus, 0, 255);
    smallFace = _tensor(focus);
    focusNetwork = factory.getNeuralNet("smallFaceFocusClassifier", true);
    singleFit = std::make_shared<algorithms::face::RotationalFaceAligner>(
        qor::bench::landmarkModel(), algorithms::face::FaceTurn::GIVEN);
  }

  // The copy the scene-content tagger hands its detector.
  static cv::Mat prepareScene(misc::ImageWrapper& wrapper) {
    return wrapper.getImageByMaxDimension(640, misc::ResizeMethod::OVERFLOW,
                                          misc::ResizeSource::BEST_STORED_COPY,
                                          misc::ColorSpace::RGB, true);
  }

  std::vector<std::shared_ptr<algorithms::segmentation::Segmenter>> segmenters;
  std::shared_ptr<algorithms::tagging::Tagger> tagger;
  std::vector<std::shared_ptr<algorithms::tagging::Tagger>> outliners;
  std::shared_ptr<algorithms::fe::FeatureExtractor> identity;
  std::vector<std::shared_ptr<nni::NeuralNet>> networks;
  std::shared_ptr<algorithms::detection::YoloV5Detector> detector;
  dlib::shape_predictor predictor;
  cv::Mat photo;
  cv::Mat sceneCopy;
  int faces = 0;
  int verifications = 0;
  std::vector<cv::Mat> cutOuts;
  std::shared_ptr<nni::ImageTensor> detection;
  std::shared_ptr<nni::ImageTensor> largeDetection;
  std::shared_ptr<nni::ImageTensor> verification;
  std::shared_ptr<nni::ImageTensor> identification;
  std::shared_ptr<nni::ImageTensor> scene;
  cv::Mat group;
  cv::Mat groupCopy;
  std::vector<cv::RotatedRect> groupFaces;
  std::shared_ptr<algorithms::face::RotationalFaceAligner> singleFit;
  int groupVerifications = 0;
  int groupSmallFaces = 0;
  std::size_t groupModelRuns = 0;
  std::shared_ptr<nni::ImageTensor> groupDetection;
  std::shared_ptr<nni::ImageTensor> groupLargeDetection;
  std::shared_ptr<nni::ImageTensor> smallFace;
  std::shared_ptr<nni::NeuralNet> focusNetwork;
};

std::unique_ptr<Setting> setting;

void BM_FaceSegmentation(benchmark::State& state) {
  Setting const& s = *setting;
  for (auto _ : state) {
    state.PauseTiming();
    misc::ImageWrapper wrapper(s.photo);
    qor::bench::prepareFaceCopy(wrapper);
    state.ResumeTiming();
    for (auto const& segmenter : s.segmenters) segmenter->segment(wrapper);
    benchmark::DoNotOptimize(wrapper.getImageRegions("FaceRegionSegmenter").size());
  }
}

void BM_FaceSegmentationForwards(benchmark::State& state) {
  Setting const& s = *setting;
  for (auto _ : state) {
    std::size_t outputs = s.networks[0]->forward(s.detection, {}).size();
    outputs += s.networks[0]->forward(s.largeDetection, {}).size();
    for (int i = 0; i < s.verifications; ++i) {
      outputs += s.networks[1]->forward(s.verification, {}).size();
    }
    outputs += qor::bench::fitLandmarks(s.predictor, s.cutOuts);
    benchmark::DoNotOptimize(outputs);
  }
}

void BM_FaceIdentity(benchmark::State& state) {
  Setting const& s = *setting;
  for (auto _ : state) {
    state.PauseTiming();
    misc::ImageWrapper wrapper(s.photo);
    qor::bench::prepareFaceCopy(wrapper);
    for (auto const& segmenter : s.segmenters) segmenter->segment(wrapper);
    state.ResumeTiming();
    benchmark::DoNotOptimize(s.identity->compute(wrapper).size());
  }
}

void BM_FaceIdentityForwards(benchmark::State& state) {
  Setting const& s = *setting;
  for (auto _ : state) {
    std::size_t outputs = 0;
    for (int i = 0; i < s.faces; ++i) {
      outputs += s.networks[2]->forward(s.identification, {}).size();
    }
    benchmark::DoNotOptimize(outputs);
  }
}

void BM_SceneDetector(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(setting->detector->detect(setting->sceneCopy).size());
}

void BM_SceneDetectorForward(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(setting->networks[3]->forward(setting->scene, {}).size());
  }
}

void BM_GroupFaces(benchmark::State& state) {
  Setting const& s = *setting;
  for (auto _ : state) {
    state.PauseTiming();
    misc::ImageWrapper wrapper(s.group);
    qor::bench::prepareFaceCopy(wrapper);
    state.ResumeTiming();
    for (auto const& segmenter : s.segmenters) segmenter->segment(wrapper);
    std::size_t results = 0;
    for (auto const& outliner : s.outliners) results += outliner->annotate(wrapper).size();
    benchmark::DoNotOptimize(results);
  }
}

void BM_GroupFacesForwards(benchmark::State& state) {
  Setting const& s = *setting;
  for (auto _ : state) {
    std::size_t outputs = s.networks[0]->forward(s.groupDetection, {}).size();
    outputs += s.networks[0]->forward(s.groupLargeDetection, {}).size();
    for (int i = 0; i < s.groupVerifications; ++i) {
      outputs += s.networks[1]->forward(s.verification, {}).size();
    }
    for (int i = 0; i < s.groupSmallFaces; ++i) {
      outputs += s.focusNetwork->forward(s.smallFace, {}).size();
    }
    outputs += s.singleFit->detectLandmarks(s.groupCopy, s.groupFaces).size();
    benchmark::DoNotOptimize(outputs);
  }
}

// Segmentation, portrait tags with identities, the identity extractor on
// them and the scene detector, from the decoded photo on.
void BM_WholeAnalysis(benchmark::State& state) {
  Setting const& s = *setting;
  for (auto _ : state) {
    misc::ImageWrapper wrapper(s.photo);
    qor::bench::prepareFaceCopy(wrapper);
    for (auto const& segmenter : s.segmenters) segmenter->segment(wrapper);
    auto const tagged = s.tagger->annotateIntermediate(wrapper);
    std::vector<algorithms::tagging::LocalizedIntermediateResult> intermediate;
    for (auto const& entry : tagged) intermediate.push_back(entry.intermediateResult);
    std::size_t outputs = s.identity->continueIntermediate(intermediate).size();
    outputs += s.detector->detect(Setting::prepareScene(wrapper)).size();
    benchmark::DoNotOptimize(outputs);
  }
}

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 5); }

BENCHMARK(BM_FaceSegmentation)->Apply(configure);
BENCHMARK(BM_FaceSegmentationForwards)->Apply(configure);
BENCHMARK(BM_FaceIdentity)->Apply(configure);
BENCHMARK(BM_FaceIdentityForwards)->Apply(configure);
BENCHMARK(BM_SceneDetector)->Apply(configure);
BENCHMARK(BM_SceneDetectorForward)->Apply(configure);
BENCHMARK(BM_GroupFaces)->Apply(configure);
BENCHMARK(BM_GroupFacesForwards)->Apply(configure);
BENCHMARK(BM_WholeAnalysis)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  setting = std::make_unique<Setting>();
  std::printf(
      "The face segmenter finds %d faces on the photo, %zu on the group photo (%d boxes "
      "verified, %d faces for the focus network).\n",
      setting->faces, setting->groupFaces.size(), setting->groupVerifications,
      setting->groupSmallFaces);
  std::printf(
      "On the group photo the face segmenter runs the landmark model %zu times for %zu faces.\n",
      setting->groupModelRuns, setting->groupFaces.size());
  auto const times = qor::bench::runFastest(argc, argv);
  qor::bench::printPairs(times,
                         {{"BM_FaceSegmentation", "BM_FaceSegmentationForwards"},
                          {"BM_FaceIdentity", "BM_FaceIdentityForwards"},
                          {"BM_SceneDetector", "BM_SceneDetectorForward"},
                          {"BM_GroupFaces", "BM_GroupFacesForwards"},
                          {"BM_WholeAnalysis", ""}},
                         "Per 24-megapixel photo on one thread, against the bare forward calls:");
  setting.reset();
  misc::NeuralNetFactory::instance().reset();
  return 0;
}
