// Times loading a 24-megapixel JPEG (6000 x 4000) into the matrix the
// analysis receives, through the engine's image loader (URI handling, file
// read, decode, checks, orientation), next to a bare cv::imread of the same
// file, and prints the loader's time as a multiple of imread's.

#include <unistd.h>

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

#include "qor/independent/FileUri.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"

namespace {

constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000;
// The minimum sizes the analysis passes for photos.
constexpr unsigned MIN_IMAGE_DIMENSION = 32;
constexpr unsigned MIN_PREVIEW_DIMENSION = 256;

// A photo-like test image: smooth gradients with sensor-like noise, so the
// JPEG has realistic entropy (neither flat nor pure noise).
std::string const& photoPath() {
  static std::string const path = [] {
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("image-loading-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string const file = (folder / "photo-24mp.jpg").string();
    cv::Mat image(HEIGHT, WIDTH, CV_8UC3);
    for (int y = 0; y < HEIGHT; ++y) {
      auto* row = image.ptr<cv::Vec3b>(y);
      for (int x = 0; x < WIDTH; ++x) {
        row[x] = cv::Vec3b(static_cast<unsigned char>(x * 255 / WIDTH),
                           static_cast<unsigned char>(y * 255 / HEIGHT),
                           static_cast<unsigned char>((x + y) % 256));
      }
    }
    cv::Mat noise(HEIGHT, WIDTH, CV_8UC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(6));
    image += noise;
    cv::imwrite(file, image, {cv::IMWRITE_JPEG_QUALITY, 90});
    return file;
  }();
  return path;
}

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
  std::filesystem::remove_all(std::filesystem::path(photoPath()).parent_path());

  auto const baseline = times.find(BASELINE);
  if (baseline == times.end() || baseline->second <= 0.0) {
    return 0;
  }
  std::printf("\nFastest run of a %d x %d JPEG, and relative to a bare cv::imread:\n", WIDTH,
              HEIGHT);
  for (auto const& [name, time] : times) {
    std::printf("  %-45s %9.1f ms %6.2f\n", name.c_str(), time, time / baseline->second);
  }
  return 0;
}
