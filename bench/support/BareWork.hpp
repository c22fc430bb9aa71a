#pragma once

// The bare work that analysis benchmarks hold the engine against: photos
// shared out to threads as the server's analysis threads share their queue,
// and the resized copies the analysis makes of each photo.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "qor/algorithms/misc/ImageWrapper.hpp"

namespace qor::bench {

// Calls work(i) for every i in [0, count) on `threads` threads sharing one
// counter.
inline void onThreads(unsigned threads, int count, std::function<void(int)> const& work) {
  std::atomic<int> next{0};
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (int i = next++; i < count; i = next++) work(i);
    });
  }
  for (auto& worker : workers) worker.join();
}

// One copy the analysis makes of a photo for the thumbnail or a plug-in: its
// size, method, and whether it is the grey copy.
struct Copy {
  int width;
  int height;
  algorithms::misc::ResizeMethod method;
  bool grey;
};

// Makes every copy of `decoded`, as the analysis would, and drops it.
inline void resizeCopies(cv::Mat const& decoded, std::vector<Copy> const& copies) {
  for (Copy const& copy : copies) {
    cv::Mat resized;
    algorithms::misc::resize(decoded, resized, cv::Size(copy.width, copy.height), copy.method);
    if (copy.grey) cv::cvtColor(resized, resized, cv::COLOR_BGR2GRAY);
    benchmark::DoNotOptimize(resized.data);
  }
}

}  // namespace qor::bench
