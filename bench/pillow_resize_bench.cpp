// Pillow-compatible resampling with each of the five filters, next to Pillow's
// own Image.resize on the same images in the same run: a 24-megapixel photo
// (6000 x 4000) and a 750 x 500 one, gray and colour, each reduced to
// 224 x 224. Pillow (Debian's python3-pil, which resizes on one thread) is
// timed by pillow_resize_timing.py before and after our own runs, and the
// faster of its two times counts. The table at the end gives our fastest time
// on one thread and on OpenCV's default threads, each as a multiple of
// Pillow's time.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include "support/FastestRuns.hpp"

#include "BuildPaths.hpp"
#include "qor/algorithms/ip/PillowResize.hpp"

namespace {

using qor::algorithms::ip::PillowFilter;

cv::Size const kTarget(224, 224);
constexpr int kRepetitions = 9;
constexpr int kPillowRepetitions = 5;

struct Source {
  char const* name;
  int width;
  int height;
  int channels;
  benchmark::IterationCount iterations;  // per timed repetition
};

constexpr Source kSources[] = {
    {"6000x4000-gray", 6000, 4000, 1, 1},
    {"6000x4000-colour", 6000, 4000, 3, 1},
    {"750x500-gray", 750, 500, 1, 50},
    {"750x500-colour", 750, 500, 3, 20},
};

struct Filter {
  char const* name;  // as pillow_resize_timing.py prints it
  PillowFilter filter;
};

constexpr Filter kFilters[] = {
    {"box", PillowFilter::BOX},         {"bilinear", PillowFilter::BILINEAR},
    {"hamming", PillowFilter::HAMMING}, {"bicubic", PillowFilter::BICUBIC},
    {"lanczos", PillowFilter::LANCZOS},
};

// A photo-like picture: noise smoothed a little, so that it has structure at
// many scales.
cv::Mat makePhoto(Source const& source) {
  cv::Mat image(source.height, source.width, CV_8UC3);
  cv::RNG rng(7);
  rng.fill(image, cv::RNG::UNIFORM, 0, 256);
  cv::GaussianBlur(image, image, cv::Size(0, 0), 3.0);
  if (source.channels == 1) {
    cv::cvtColor(image, image, cv::COLOR_BGR2GRAY);
  }
  return image;
}

std::vector<cv::Mat>& photos() {
  static std::vector<cv::Mat> images;
  return images;
}

void setThreads(int threads) { cv::setNumThreads(threads == 0 ? -1 : threads); }

std::string benchmarkName(Source const& source, Filter const& filter, int threads) {
  return std::string(source.name) + "/" + filter.name + "/threads:" + std::to_string(threads);
}

void registerBenchmarks() {
  for (std::size_t s = 0; s < std::size(kSources); ++s) {
    for (Filter const& filter : kFilters) {
      for (int threads : {1, 0}) {
        auto* b = benchmark::RegisterBenchmark(benchmarkName(kSources[s], filter, threads).c_str(),
                                               [s, filter, threads](benchmark::State& state) {
                                                 setThreads(threads);
                                                 for (auto _ : state) {
                                                   cv::Mat out = qor::algorithms::ip::pillowResize(
                                                       photos()[s], kTarget, filter.filter);
                                                   benchmark::DoNotOptimize(out.data);
                                                 }
                                               });
        qor::bench::repeatForMinimum(b, kRepetitions, kSources[s].iterations);
        b->UseRealTime();
      }
    }
  }
}

using PillowTimes = std::map<std::pair<std::string, std::string>, double>;  // (path, filter)

// Runs the timing script over `paths`; keeps the faster of a known time and
// the new one. Returns false when the script could not be run.
bool timePillow(std::vector<std::string> const& paths, PillowTimes& times) {
  std::ostringstream command;
  command << "'" << QOR_BENCH_PYTHON << "' '" << QOR_PILLOW_TIMING_SCRIPT << "' " << kTarget.width
          << " " << kTarget.height << " " << kPillowRepetitions;
  for (auto const& path : paths) {
    command << " '" << path << "'";
  }
  FILE* pipe = ::popen(command.str().c_str(), "r");
  if (pipe == nullptr) {
    return false;
  }
  char path[4096];
  char filter[64];
  double seconds = 0.0;
  while (std::fscanf(pipe, "%4095s %63s %lf", path, filter, &seconds) == 3) {
    auto const [entry, added] = times.try_emplace({path, filter}, seconds);
    if (!added) {
      entry->second = std::min(entry->second, seconds);
    }
  }
  return ::pclose(pipe) == 0;
}

double fastest(std::map<std::string, double> const& times, std::string const& name) {
  // Google Benchmark appends the iteration and repetition settings to the name.
  auto const found = times.lower_bound(name + "/");
  if (found == times.end() || found->first.rfind(name + "/", 0) != 0) {
    return 0.0;
  }
  return found->second;
}

}  // namespace

int main(int argc, char** argv) {
  int const defaultThreads = cv::getNumThreads();
  auto const folder = std::filesystem::temp_directory_path() /
                      ("pillow-resize-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::vector<std::string> paths;
  for (Source const& source : kSources) {
    photos().push_back(makePhoto(source));
    paths.push_back(
        (folder / (std::string(source.name) + (source.channels == 1 ? ".pgm" : ".ppm"))).string());
    cv::imwrite(paths.back(), photos().back());
  }

  PillowTimes pillow;
  bool const pillowRan = timePillow(paths, pillow);
  registerBenchmarks();
  auto const times = qor::bench::runFastest(argc, argv);
  bool const pillowRanAgain = pillowRan && timePillow(paths, pillow);
  std::filesystem::remove_all(folder);
  if (!pillowRanAgain) {
    std::fprintf(stderr, "Could not time Pillow with %s %s\n", QOR_BENCH_PYTHON,
                 QOR_PILLOW_TIMING_SCRIPT);
    return 1;
  }

  std::printf("\nReduction to %dx%d: fastest times in ms, and ours as a multiple of Pillow's\n",
              kTarget.width, kTarget.height);
  std::printf("%-18s %-9s %9s %9s %7s %9s %7s\n", "source", "filter", "Pillow", "1 thread", "ratio",
              (std::to_string(defaultThreads) + " thr.").c_str(), "ratio");
  for (std::size_t s = 0; s < std::size(kSources); ++s) {
    for (Filter const& filter : kFilters) {
      auto const reference = pillow.find({paths[s], filter.name});
      if (reference == pillow.end()) {
        continue;
      }
      double const pillowMs = reference->second * 1e3;
      double const single = fastest(times, benchmarkName(kSources[s], filter, 1));
      double const all = fastest(times, benchmarkName(kSources[s], filter, 0));
      if (single == 0.0 && all == 0.0) {
        continue;  // left out by --benchmark_filter
      }
      std::printf("%-18s %-9s %9.3f %9.3f %7.2f %9.3f %7.2f\n", kSources[s].name, filter.name,
                  pillowMs, single, single / pillowMs, all, all / pillowMs);
    }
  }
  return 0;
}
