// Times the analysis plug-ins that need no network, as the engine runs them
// on one photo (the segmenters, the colour histogram and its level hash
// mapper, then the brightness, picture-trait and colour-palette taggers), on
// a fresh image wrapper over a decoded 24-megapixel photo, next to the
// engine's image loader reading and decoding the same JPEG, and prints the
// plug-ins' time as a multiple of the loader's. The plug-ins and their data
// are taken from the folder of this executable, where the build puts them.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "qor/algorithms/Plugin.hpp"
#include "qor/independent/FileUri.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "support/FastestRuns.hpp"
#include "support/SyntheticPhoto.hpp"

namespace {

namespace algorithms = qor::algorithms;

// The minimum sizes of the Lightroom plug-in edition.
constexpr unsigned MIN_IMAGE_DIMENSION = 224;
constexpr unsigned MIN_PREVIEW_DIMENSION_RAW = 1280;
constexpr unsigned MIN_PREVIEW_DIMENSION_DNG = 4294967295u;

// The plug-ins, configured as the edition configures them. Released before
// main returns: their libraries close at exit.
struct Plugins {
  Plugins() {
    std::string const base = algorithms::getPluginBasePath("").string();
    std::string const data = base + "data/";
    algorithms::PluginParameters const parameters = {
        {"ColorHistogramExtractor",
         {{"PCA_FILE", data + "ColorHistogramExtractor/HSV_pca.yaml"},
          {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
          {"NINE_CELL_SEGMENTER", "NineCellSegmenter"}}},
        {"BrightnessTagger",
         {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
          {"LABELS", data + "BrightnessTagger/labels.xml"}}},
        {"PictureTraitTagger",
         {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
          {"LABELS", data + "PictureTraitTagger/labels.xml"}}},
        {"ColorPaletteTagger",
         {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"},
          {"LABELS", data + "ColorTagger/labels.xml"},
          {"LUT", data + "ColorTagger/lut.flt"}}}};
    segmenters = algorithms::loadPlugins<algorithms::segmentation::Segmenter>(
        {"WholeImageSegmenter", "NineCellSegmenter", "FourCellCenterSegmenter",
         "WideWindowSegmenter"},
        "");
    histogram =
        algorithms::loadPlugins<algorithms::fe::FeatureExtractor>({"ColorHistogramExtractor"}, "")
            .front();
    mapper = algorithms::loadPlugins<algorithms::mapping::bitcodes::Mapper>(
                 {{"ColorHistogramExtractor", "LevelHashMapper"}}, "")
                 .at("ColorHistogramExtractor");
    taggers = algorithms::loadPlugins<algorithms::tagging::Tagger>(
        {"BrightnessTagger", "PictureTraitTagger", "ColorPaletteTagger"}, "");
    histogram->setPluginParameters(parameters);
    histogram->loadResources();
    mapper->load(base + "bitcodePlugins/LevelHashMapper_ColorHistogramExtractor_C128Q4.bc.model");
    for (auto const& tagger : taggers) {
      tagger->setPluginParameters(parameters);
      tagger->loadResources();
    }
  }

  std::vector<std::shared_ptr<algorithms::segmentation::Segmenter>> segmenters;
  std::shared_ptr<algorithms::fe::FeatureExtractor> histogram;
  std::shared_ptr<algorithms::mapping::bitcodes::Mapper> mapper;
  std::vector<std::shared_ptr<algorithms::tagging::Tagger>> taggers;
};

std::unique_ptr<Plugins> plugins;

void BM_EngineLoader(benchmark::State& state) {
  qor::tessiv::engine::RegisteredImage const image(
      qor::independent::pathToFileUri(qor::bench::syntheticPhoto()));
  for (auto _ : state) {
    cv::Mat loaded = qor::tessiv::engine::image_handler::loadResource(
        image, MIN_IMAGE_DIMENSION, MIN_PREVIEW_DIMENSION_RAW, MIN_PREVIEW_DIMENSION_DNG);
    benchmark::DoNotOptimize(loaded.data);
  }
}

void BM_AnalysisPlugins(benchmark::State& state) {
  cv::Mat const photo = cv::imread(qor::bench::syntheticPhoto(), cv::IMREAD_COLOR);
  for (auto _ : state) {
    algorithms::misc::ImageWrapper wrapper(photo);
    for (auto const& segmenter : plugins->segmenters) segmenter->segment(wrapper);
    auto const descriptors = plugins->histogram->compute(wrapper);
    std::vector<char> const code = plugins->mapper->compute(descriptors.front().descriptor.values);
    benchmark::DoNotOptimize(code.data());
    for (auto const& tagger : plugins->taggers) {
      auto const tags = tagger->annotate(wrapper);
      benchmark::DoNotOptimize(tags.data());
    }
  }
}

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 9); }

BENCHMARK(BM_EngineLoader)->Apply(configure);
BENCHMARK(BM_AnalysisPlugins)->Apply(configure);

std::string const BASELINE = "BM_EngineLoader/iterations:1/repeats:9";

}  // namespace

int main(int argc, char** argv) {
  plugins = std::make_unique<Plugins>();
  auto const times = qor::bench::runFastest(argc, argv);
  plugins.reset();
  qor::bench::removeSyntheticPhoto();

  qor::bench::printRelativeTo(times, BASELINE,
                              "Fastest run on a " + qor::bench::photoSize() +
                                  " photo, and relative to the engine's loader:");
  return 0;
}
