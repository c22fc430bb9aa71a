// The blur-level tagger on a 24-megapixel photo without faces, as the engine
// runs it (a fresh image wrapper, the whole-image segmenter, annotate), next
// to what it cannot do without: converting the photo to grey and equalising
// it with CLAHE. Prints the tagger's time as a multiple of that. OpenCV runs
// on one thread. The plug-ins and their data are taken from the folder of
// this executable, where the build puts them.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/Plugin.hpp"
#include "support/FastestRuns.hpp"
#include "support/SyntheticPhoto.hpp"

namespace {

namespace algorithms = qor::algorithms;

struct Plugins {
  Plugins() {
    std::string const base = algorithms::getPluginBasePath("").string();
    std::string const data = base + "data/";
    algorithms::PluginParameters const parameters = {
        {"BlurLevelTagger",
         {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
          {"FACE_REGION_SEGMENTER", "FaceRegionSegmenter"},
          {"LABELS", data + "BlurLevelTagger/labels.xml"},
          {"LANDMARK_DETECTOR", data + "FaceRegionSegmenter/face_landmark_detector/"
                                       "shape_predictor_68_face_landmarks.dat"}}}};
    segmenter =
        algorithms::loadPlugins<algorithms::segmentation::Segmenter>({"WholeImageSegmenter"}, "")
            .front();
    tagger = algorithms::loadPlugins<algorithms::tagging::Tagger>({"BlurLevelTagger"}, "").front();
    tagger->setPluginParameters(parameters);
    tagger->loadResources();
    photo = cv::imread(qor::bench::syntheticPhoto(), cv::IMREAD_COLOR);
  }

  std::shared_ptr<algorithms::segmentation::Segmenter> segmenter;
  std::shared_ptr<algorithms::tagging::Tagger> tagger;
  cv::Mat photo;
};

std::unique_ptr<Plugins> plugins;

void BM_GreyAndClahe(benchmark::State& state) {
  for (auto _ : state) {
    cv::Mat grey;
    cv::cvtColor(plugins->photo, grey, cv::COLOR_BGR2GRAY);
    cv::Mat equalised;
    cv::createCLAHE(2.0, cv::Size(8, 8))->apply(grey, equalised);
    benchmark::DoNotOptimize(equalised.data);
  }
}

void BM_BlurLevelTagger(benchmark::State& state) {
  for (auto _ : state) {
    algorithms::misc::ImageWrapper wrapper(plugins->photo);
    plugins->segmenter->segment(wrapper);
    auto const tags = plugins->tagger->annotate(wrapper);
    benchmark::DoNotOptimize(tags.data());
  }
}

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 9); }

BENCHMARK(BM_GreyAndClahe)->Apply(configure);
BENCHMARK(BM_BlurLevelTagger)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  plugins = std::make_unique<Plugins>();
  auto const times = qor::bench::runFastest(argc, argv);
  plugins.reset();
  qor::bench::removeSyntheticPhoto();
  qor::bench::printRelativeTo(times, "BM_GreyAndClahe/iterations:1/repeats:9",
                              "Fastest run on a " + qor::bench::photoSize() +
                                  " photo without faces, relative to grey conversion and CLAHE:");
  return 0;
}
