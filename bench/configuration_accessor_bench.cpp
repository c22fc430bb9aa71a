// Times a configuration accessor that hands out a map (shared lock, flag
// test, reference) next to a bare std::shared_mutex shared lock and unlock,
// on one thread and on every hardware thread at once, and prints each time as
// a multiple of the bare lock's at the same thread count (aim: at most 1.5).

#include <cstdio>
#include <map>
#include <shared_mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "support/FastestRuns.hpp"

#include "qor/independent/Processors.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/testing/MinimalConfiguration.hpp"

namespace {

constexpr int kReads = 1'000'000;

std::shared_mutex& bareLock() {
  static std::shared_mutex lock;
  return lock;
}

void BM_SharedLockBaseline(benchmark::State& state) {
  std::shared_mutex& lock = bareLock();
  for (auto _ : state) {
    for (int i = 0; i < kReads; ++i) {
      std::shared_lock guard(lock);
      benchmark::DoNotOptimize(&lock);
    }
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}

void BM_MapAccessor(benchmark::State& state) {
  auto const& configuration = qor::tessiv::utility::Configuration::instance();
  for (auto _ : state) {
    for (int i = 0; i < kReads; ++i) {
      benchmark::DoNotOptimize(&configuration.distanceMeasuresAssignments());
    }
  }
  state.SetItemsProcessed(state.iterations() * kReads);
}

int const kAllThreads = static_cast<int>(std::max(1U, qor::independent::usableProcessors()));

void configure(benchmark::internal::Benchmark* b) {
  qor::bench::repeatForMinimum(b, 7);
  b->UseRealTime()->Threads(1)->Threads(kAllThreads);
}

BENCHMARK(BM_SharedLockBaseline)->Apply(configure);
BENCHMARK(BM_MapAccessor)->Apply(configure);

}  // namespace

int main(int argc, char** argv) {
  qor::tessiv::testing::installConfiguration("backend.db");
  auto const times = qor::bench::runFastest(argc, argv);

  std::printf("\nFastest run of %d reads per thread, relative to the bare shared lock:\n", kReads);
  for (auto const& [name, time] : times) {
    std::string const suffix = name.substr(name.find('/'));
    auto const baseline = times.find("BM_SharedLockBaseline" + suffix);
    if (baseline == times.end() || baseline->second <= 0.0) continue;
    std::printf("  %-60s %8.2f ms %6.2f\n", name.c_str(), time, time / baseline->second);
  }
  return 0;
}
