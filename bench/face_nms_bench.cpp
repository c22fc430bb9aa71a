// The face detector's greedy suppression of overlapping boxes (intersection
// over union 0.3, or three quarters of a box inside a better one) on 2,000
// scored boxes, next to OpenCV's cv::dnn::NMSBoxes at the same intersection
// over union on the same boxes. Prints the suppression's time as a multiple
// of OpenCV's. OpenCV runs on one thread.

#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "qor/algorithms/face/SSDFaceDetector.hpp"
#include "support/FastestRuns.hpp"

namespace {

constexpr int BOXES = 2000;
constexpr float IOU = qor::algorithms::face::NMS_TEST_BOX_OVERLAP;

// Boxes of 20 to 200 pixels scattered over 1280 x 1280, as a detector's
// cells give them before suppression: many overlap.
std::vector<qor::algorithms::face::RawFaceDetection> const& _candidates() {
  static std::vector<qor::algorithms::face::RawFaceDetection> const candidates = [] {
    std::vector<qor::algorithms::face::RawFaceDetection> made;
    cv::RNG random(11);
    for (int i = 0; i < BOXES; ++i) {
      float const width = random.uniform(20.0f, 200.0f);
      float const height = width * random.uniform(0.8f, 1.4f);
      made.emplace_back(random.uniform(0.75f, 1.0f),
                        cv::Rect(cvRound(random.uniform(0.0f, 1280.0f - width)),
                                 cvRound(random.uniform(0.0f, 1280.0f - height)), cvRound(width),
                                 cvRound(height)));
    }
    return made;
  }();
  return candidates;
}

void BM_OpenCvNmsBoxes(benchmark::State& state) {
  std::vector<cv::Rect2d> boxes;
  std::vector<float> scores;
  for (auto const& [score, box] : _candidates()) {
    boxes.emplace_back(box.x, box.y, box.width, box.height);
    scores.push_back(score);
  }
  for (auto _ : state) {
    std::vector<int> kept;
    cv::dnn::NMSBoxes(boxes, scores, 0.0f, IOU, kept);
    benchmark::DoNotOptimize(kept.data());
  }
}

void BM_SuppressFaceBoxes(benchmark::State& state) {
  for (auto _ : state) {
    auto const kept = qor::algorithms::face::suppressFaceBoxes(_candidates());
    benchmark::DoNotOptimize(kept.data());
  }
}

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 15, 50); }

BENCHMARK(BM_OpenCvNmsBoxes)->Apply(configure);
BENCHMARK(BM_SuppressFaceBoxes)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  auto const times = qor::bench::runFastest(argc, argv);
  qor::bench::printRelativeTo(
      times, "BM_OpenCvNmsBoxes/iterations:50/repeats:15",
      "Suppressing 2,000 boxes at intersection over union 0.3, relative to cv::dnn::NMSBoxes:");
  return 0;
}
