// Decoding one photo's detector output: yolov5OutputToBoxes on an output of
// [1, 25200, 85] in which 1,000 rows pass in five classes, next to a plain
// loop over the same buffer that collects the passing rows per class and
// suppresses each class with OpenCV's cv::dnn::NMSBoxes. Prints the decoder's
// time as a multiple of the plain loop's. OpenCV runs on one thread.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include "qor/algorithms/detection/ObjectDetection.hpp"
#include "qor/neural_net_interface/Tensor.hpp"
#include "support/FastestRuns.hpp"

namespace {

constexpr int ROWS = 25200;
constexpr int VALUES = 85;
constexpr int CLASSES = VALUES - 5;
constexpr int PASSING = 1000;
constexpr int PASSING_CLASSES = 5;
constexpr float SCORE = 0.25f;
constexpr float IOU = 0.45f;

// Every 25th row passes, its boxes scattered over the 640 x 640 input so
// that some of them overlap; the other rows have a low objectness.
std::vector<float> _output() {
  std::vector<float> values(static_cast<std::size_t>(ROWS) * VALUES, 0.0f);
  cv::RNG random(7);
  for (int r = 0; r < ROWS; ++r) {
    float* row = values.data() + static_cast<std::size_t>(r) * VALUES;
    row[0] = random.uniform(0.0f, 640.0f);
    row[1] = random.uniform(0.0f, 640.0f);
    row[2] = random.uniform(10.0f, 120.0f);
    row[3] = random.uniform(10.0f, 120.0f);
    bool const passing = r % (ROWS / PASSING) == 0 && r / (ROWS / PASSING) < PASSING;
    row[4] = passing ? random.uniform(0.6f, 1.0f) : random.uniform(0.0f, 0.2f);
    for (int c = 0; c < CLASSES; ++c) row[5 + c] = random.uniform(0.0f, 0.05f);
    row[5 + (r / (ROWS / PASSING)) % PASSING_CLASSES] = random.uniform(0.6f, 1.0f);
  }
  return values;
}

std::vector<float> const& _values() {
  static std::vector<float> const values = _output();
  return values;
}

void BM_PlainLoopAndNmsBoxes(benchmark::State& state) {
  float const* const data = _values().data();
  for (auto _ : state) {
    std::vector<std::vector<cv::Rect2d>> boxes(CLASSES);
    std::vector<std::vector<float>> scores(CLASSES);
    for (int r = 0; r < ROWS; ++r) {
      float const* row = data + static_cast<std::size_t>(r) * VALUES;
      if (!(row[4] > SCORE)) continue;
      float const* best = std::max_element(row + 5, row + VALUES);
      float const score = row[4] * *best;
      if (!(score > SCORE)) continue;
      auto const c = static_cast<std::size_t>(best - (row + 5));
      boxes[c].emplace_back(row[0] - row[2] / 2, row[1] - row[3] / 2, row[2], row[3]);
      scores[c].push_back(score);
    }
    std::size_t kept = 0;
    for (int c = 0; c < CLASSES; ++c) {
      if (boxes[c].empty()) continue;
      std::vector<int> indices;
      cv::dnn::NMSBoxes(boxes[c], scores[c], SCORE, IOU, indices);
      kept += indices.size();
    }
    benchmark::DoNotOptimize(kept);
  }
}

void BM_Yolov5OutputToBoxes(benchmark::State& state) {
  auto const output = std::make_shared<qor::neural_net_interface::Tensor>(
      reinterpret_cast<std::uint8_t const*>(_values().data()),
      qor::neural_net_interface::Shape{1, ROWS, VALUES},
      qor::neural_net_interface::UnderlyingDataType::FLOAT32);
  for (auto _ : state) {
    auto const boxes =
        qor::algorithms::detection::yolov5OutputToBoxes(output, 640, 640, SCORE, IOU);
    benchmark::DoNotOptimize(boxes.data());
  }
}

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 15, 20); }

BENCHMARK(BM_PlainLoopAndNmsBoxes)->Apply(configure);
BENCHMARK(BM_Yolov5OutputToBoxes)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  cv::setNumThreads(1);
  auto const times = qor::bench::runFastest(argc, argv);
  qor::bench::printRelativeTo(
      times, "BM_PlainLoopAndNmsBoxes/iterations:20/repeats:15",
      "Decoding [1, 25200, 85] with 1,000 passing rows in five classes, relative to a plain "
      "loop and cv::dnn::NMSBoxes:");
  return 0;
}
