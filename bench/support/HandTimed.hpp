#pragma once

// For the benchmarks that time their work by hand rather than through Google
// Benchmark: the fastest of a few runs (the least disturbed one), in wall-clock
// and process CPU seconds.

#include <time.h>

#include <algorithm>
#include <chrono>

namespace qor::bench {

struct Times {
  double wall = 0.0;
  double cpu = 0.0;
};

inline double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The fastest wall time and the fastest CPU time of `repetitions` runs.
template <class F>
Times fastestOf(F const& run, int repetitions = 3) {
  Times best{1e30, 1e30};
  for (int r = 0; r < repetitions; ++r) {
    auto const start = std::chrono::steady_clock::now();
    double const cpu = cpuSeconds();
    run();
    best.cpu = std::min(best.cpu, cpuSeconds() - cpu);
    best.wall = std::min(
        best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace qor::bench
