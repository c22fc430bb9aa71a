// Pillow-compatible bicubic and Lanczos reductions of a 24-megapixel photo
// (6000 x 4000, BGR) to 224 x 224, next to OpenCV's INTER_AREA on the same
// image. Each resampling benchmark reports "x_inter_area": its time per
// reduction divided by INTER_AREA's, measured with the same thread setting.
// Argument: number of OpenCV worker threads (0 = OpenCV's default).

#include <chrono>
#include <map>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/ip/PillowResize.hpp"

namespace {

using qor::algorithms::ip::PillowFilter;

cv::Size const kTarget(224, 224);

cv::Mat const& photo() {
  static cv::Mat const image = [] {
    cv::Mat m(4000, 6000, CV_8UC3);
    cv::RNG rng(7);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    // Smooth the noise a little so the picture has structure at many scales.
    cv::GaussianBlur(m, m, cv::Size(0, 0), 3.0);
    return m;
  }();
  return image;
}

void setThreads(int threads) { cv::setNumThreads(threads == 0 ? -1 : threads); }

// Mean seconds of one INTER_AREA reduction with the given thread setting.
double interAreaSeconds(int threads) {
  static std::map<int, double> measured;
  if (auto const found = measured.find(threads); found != measured.end()) {
    return found->second;
  }
  setThreads(threads);
  cv::Mat out;
  cv::resize(photo(), out, kTarget, 0, 0, cv::INTER_AREA);  // warm-up
  constexpr int runs = 10;
  auto const start = std::chrono::steady_clock::now();
  for (int i = 0; i < runs; ++i) {
    cv::resize(photo(), out, kTarget, 0, 0, cv::INTER_AREA);
  }
  double const seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
  measured[threads] = seconds;
  return seconds;
}

void runPillow(benchmark::State& state, PillowFilter filter) {
  int const threads = static_cast<int>(state.range(0));
  double const area = interAreaSeconds(threads);
  setThreads(threads);
  double total = 0.0;
  for (auto _ : state) {
    auto const start = std::chrono::steady_clock::now();
    cv::Mat out = qor::algorithms::ip::pillowResize(photo(), kTarget, filter);
    benchmark::DoNotOptimize(out.data);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["x_inter_area"] = total / static_cast<double>(state.iterations()) / area;
  state.counters["inter_area_ms"] = area * 1e3;
}

void BM_PillowBicubic(benchmark::State& state) { runPillow(state, PillowFilter::BICUBIC); }
void BM_PillowLanczos(benchmark::State& state) { runPillow(state, PillowFilter::LANCZOS); }

void BM_OpenCvInterArea(benchmark::State& state) {
  setThreads(static_cast<int>(state.range(0)));
  cv::Mat out;
  for (auto _ : state) {
    cv::resize(photo(), out, kTarget, 0, 0, cv::INTER_AREA);
    benchmark::DoNotOptimize(out.data);
  }
}

BENCHMARK(BM_PillowBicubic)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PillowLanczos)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCvInterArea)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
