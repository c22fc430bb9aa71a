#pragma once

// Benchmarks that report a ratio against a baseline: every benchmark repeats
// a few times, repetitions are interleaved so that a busy neighbour disturbs
// all of them alike, and the fastest repetition of each (the least disturbed
// one) is what the ratios compare.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace qor::bench {

inline double minimum(std::vector<double> const& values) {
  return *std::min_element(values.begin(), values.end());
}

// `iterations` timed runs per repetition (one unless a run is too short to
// time alone), reported as aggregates including "min".
inline void repeatForMinimum(benchmark::internal::Benchmark* b, int repetitions,
                             benchmark::IterationCount iterations = 1) {
  b->Unit(benchmark::kMillisecond)
      ->Iterations(iterations)
      ->Repetitions(repetitions)
      ->DisplayAggregatesOnly(true);
  b->ComputeStatistics("min", minimum);
}

// Console output, plus the fastest real time of every benchmark in ms.
class FastestRunReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(std::vector<Run> const& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (auto const& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min") {
        times[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> times;
};

// Runs the registered benchmarks with interleaved repetitions (a flag given
// on the command line still wins) and returns the fastest time of each by
// name; empty when the arguments were not understood.
inline std::map<std::string, double> runFastest(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  arguments.insert(arguments.begin() + 1, interleave.data());
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
    return {};
  }
  FastestRunReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.times;
}

// Prints `heading`, then every benchmark's fastest time and its ratio to the
// fastest time of `baseline`; prints nothing when the baseline did not run.
inline void printRelativeTo(std::map<std::string, double> const& times, std::string const& baseline,
                            std::string const& heading) {
  auto const base = times.find(baseline);
  if (base == times.end() || base->second <= 0.0) {
    return;
  }
  std::printf("\n%s\n", heading.c_str());
  for (auto const& [name, time] : times) {
    std::printf("  %-45s %9.1f ms %6.2f\n", name.c_str(), time, time / base->second);
  }
}

// Prints the fastest time of each benchmark of `pairs` (named without the
// "/iterations..." suffix) and, when the pair names a baseline, that time as
// a multiple of the baseline's.
inline void printPairs(std::map<std::string, double> const& times,
                       std::vector<std::pair<std::string, std::string>> const& pairs,
                       std::string const& heading) {
  auto const timeOf = [&](std::string const& name) {
    for (auto const& [key, time] : times) {
      if (key.substr(0, key.find('/')) == name) return time;
    }
    return -1.0;
  };
  std::printf("\n%s\n", heading.c_str());
  for (auto const& [name, baseline] : pairs) {
    double const time = timeOf(name);
    if (time < 0.0) continue;
    double const base = baseline.empty() ? -1.0 : timeOf(baseline);
    if (base > 0.0) {
      std::printf("  %-28s %9.1f ms %6.2f x %s (%.1f ms)\n", name.c_str(), time, time / base,
                  baseline.c_str(), base);
    } else {
      std::printf("  %-28s %9.1f ms\n", name.c_str(), time);
    }
  }
}

}  // namespace qor::bench
