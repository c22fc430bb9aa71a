// Times loading a 24-megapixel JPEG (6000 x 4000) into the matrix the
// analysis receives, through the engine's image loader (URI handling, file
// read, decode, checks, orientation), next to a bare cv::imread of the same
// file, and prints the loader's time as a multiple of imread's.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include "support/FastestRuns.hpp"
#include "support/SyntheticPhoto.hpp"

#include "qor/independent/FileUri.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"

namespace {

// The minimum sizes the analysis passes for photos.
constexpr unsigned MIN_IMAGE_DIMENSION = 32;
constexpr unsigned MIN_PREVIEW_DIMENSION = 256;

std::string const& photoPath() { return qor::bench::syntheticPhoto(); }

void BM_BareImread(benchmark::State& state) {
  std::string const& path = photoPath();
  for (auto _ : state) {
    cv::Mat image = cv::imread(path, cv::IMREAD_COLOR);
    benchmark::DoNotOptimize(image.data);
  }
}

void BM_ImageLoader(benchmark::State& state) {
  qor::tessiv::engine::RegisteredImage const image(qor::independent::pathToFileUri(photoPath()));
  for (auto _ : state) {
    cv::Mat loaded = qor::tessiv::engine::image_handler::loadResource(
        image, MIN_IMAGE_DIMENSION, MIN_PREVIEW_DIMENSION, MIN_PREVIEW_DIMENSION);
    benchmark::DoNotOptimize(loaded.data);
  }
}

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 9); }

BENCHMARK(BM_BareImread)->Apply(configure);
BENCHMARK(BM_ImageLoader)->Apply(configure);

std::string const BASELINE = "BM_BareImread/iterations:1/repeats:9";

}  // namespace

int main(int argc, char** argv) {
  auto const times = qor::bench::runFastest(argc, argv);
  qor::bench::removeSyntheticPhoto();

  qor::bench::printRelativeTo(
      times, BASELINE,
      "Fastest run of a " + qor::bench::photoSize() + " JPEG, and relative to a bare cv::imread:");
  return 0;
}
