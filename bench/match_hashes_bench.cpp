// Times matchHashes over all pairs of 20,000 random 256-bit codes, the inner
// loop of duplicate finding, in its four forms (plain and limited, 4-bit and
// 1-bit levels), once with a call per pair and once with a call per code
// against all later codes (matchHashesRow), next to a bare 64-bit popcount
// loop over the same codes, and prints each time as a multiple of the
// popcount loop's.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/FastestRuns.hpp"

#include "qor/algorithms/misc/HashMatching.hpp"

namespace {

constexpr std::size_t CODE_COUNT = 20000;
constexpr unsigned CODE_BITS = 256;
constexpr std::size_t CODE_BYTES = CODE_BITS / 8;
constexpr std::int64_t PAIRS = static_cast<std::int64_t>(CODE_COUNT) * (CODE_COUNT - 1) / 2;
// The bit-code distance limit of every non-exact duplicate level.
constexpr unsigned DUPLICATE_LIMIT = 25;

std::vector<char> const& codes() {
  static std::vector<char> const data = [] {
    std::vector<char> bytes(CODE_COUNT * CODE_BYTES);
    std::mt19937_64 random(20240601);
    for (auto& b : bytes) {
      b = static_cast<char>(random() & 0xFF);
    }
    return bytes;
  }();
  return data;
}

__attribute__((target("popcnt"))) std::uint64_t popcountAllPairs(char const* data) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < CODE_COUNT; ++i) {
    std::uint64_t a[4];
    std::memcpy(a, data + i * CODE_BYTES, CODE_BYTES);
    for (std::size_t j = i + 1; j < CODE_COUNT; ++j) {
      std::uint64_t b[4];
      std::memcpy(b, data + j * CODE_BYTES, CODE_BYTES);
      total += static_cast<std::uint64_t>(
          __builtin_popcountll(a[0] ^ b[0]) + __builtin_popcountll(a[1] ^ b[1]) +
          __builtin_popcountll(a[2] ^ b[2]) + __builtin_popcountll(a[3] ^ b[3]));
    }
  }
  return total;
}

void BM_PopcountBaseline(benchmark::State& state) {
  char const* data = codes().data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(popcountAllPairs(data));
  }
  state.SetItemsProcessed(state.iterations() * PAIRS);
}

// Plain or limited matchHashes, called once per pair or once per code
// against all later codes (matchHashesRow), the way a scan loop meets them.
template <bool Limited, bool ByRow>
void BM_MatchHashes(benchmark::State& state) {
  char const* data = codes().data();
  unsigned const c = CODE_BITS;
  unsigned const q = static_cast<unsigned>(state.range(0));
  unsigned const limit = DUPLICATE_LIMIT;
  std::vector<unsigned> distances(CODE_COUNT);
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < CODE_COUNT; ++i) {
      char const* a = data + i * CODE_BYTES;
      char const* later = a + CODE_BYTES;
      std::size_t const count = CODE_COUNT - i - 1;
      if constexpr (ByRow) {
        if constexpr (Limited) {
          qor::algorithms::misc::matchHashesRow(a, later, CODE_BYTES, count, c, q, limit,
                                                distances.data());
        } else {
          qor::algorithms::misc::matchHashesRow(a, later, CODE_BYTES, count, c, q,
                                                distances.data());
        }
        for (std::size_t j = 0; j < count; ++j) {
          total += distances[j];
        }
      } else {
        for (std::size_t j = 0; j < count; ++j) {
          char const* b = later + j * CODE_BYTES;
          if constexpr (Limited) {
            total += qor::algorithms::misc::matchHashes(a, b, c, q, limit);
          } else {
            total += qor::algorithms::misc::matchHashes(a, b, c, q);
          }
        }
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * PAIRS);
}

constexpr bool PLAIN = false;
constexpr bool LIMITED = true;
constexpr bool PER_PAIR = false;
constexpr bool PER_ROW = true;

void configure(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, 7); }

BENCHMARK(BM_PopcountBaseline)->Apply(configure);
BENCHMARK_TEMPLATE(BM_MatchHashes, PLAIN, PER_PAIR)->ArgName("q")->Arg(4)->Arg(1)->Apply(configure);
BENCHMARK_TEMPLATE(BM_MatchHashes, LIMITED, PER_PAIR)
    ->ArgName("q")
    ->Arg(4)
    ->Arg(1)
    ->Apply(configure);
BENCHMARK_TEMPLATE(BM_MatchHashes, PLAIN, PER_ROW)->ArgName("q")->Arg(4)->Arg(1)->Apply(configure);
BENCHMARK_TEMPLATE(BM_MatchHashes, LIMITED, PER_ROW)
    ->ArgName("q")
    ->Arg(4)
    ->Arg(1)
    ->Apply(configure);

std::string const BASELINE = "BM_PopcountBaseline/iterations:1/repeats:7";

}  // namespace

int main(int argc, char** argv) {
  // Interleaved repetitions spread a busy neighbour's load over all
  // benchmarks alike; a flag given on the command line still wins. For
  // steadier numbers pin the process to one core (taskset -c N).
  auto const times = qor::bench::runFastest(argc, argv);

  auto const baseline = times.find(BASELINE);
  if (baseline == times.end() || baseline->second <= 0.0) {
    return 0;
  }
  std::printf("\nKernel: %s\n", qor::algorithms::misc::matchHashesKernel());
  std::printf("Fastest run over all %lld pairs, and relative to the bare popcount loop:\n",
              static_cast<long long>(PAIRS));
  for (auto const& [name, time] : times) {
    std::printf("  %-62s %9.1f ms %6.2f ns/pair %6.2f\n", name.c_str(), time,
                time * 1e6 / static_cast<double>(PAIRS), time / baseline->second);
  }
  return 0;
}
