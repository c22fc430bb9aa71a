#pragma once

// The bit helpers of the level-code comparisons (HashMatching.cpp and
// CodeRows.cpp): unaligned 64-bit loads and population counts. The helpers
// are inlined into their callers, so a caller compiled for the POPCNT target
// turns _popcount<true> into that instruction; the others take the portable
// count, with the same result.

#include <cstddef>
#include <cstdint>
#include <cstring>

#define QOR_ALWAYS_INLINE __attribute__((always_inline)) inline

#if defined(__x86_64__) && defined(__GNUC__)
// Functions may be compiled for instructions chosen at run time.
#define QOR_RUNTIME_TARGETS 1
#endif

namespace qor::algorithms::misc {

namespace {

using Byte = unsigned char;

inline std::uint64_t _load64(Byte const* p) {
  std::uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

inline unsigned _popcountPortable(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
}

template <bool Hardware>
QOR_ALWAYS_INLINE unsigned _popcount(std::uint64_t x) {
  if constexpr (Hardware) {
    return static_cast<unsigned>(__builtin_popcountll(x));
  } else {
    return _popcountPortable(x);
  }
}

/// Differing bits of the first `words` 64-bit words of a and b.
template <bool Hardware>
QOR_ALWAYS_INLINE unsigned _differingWordsOf(Byte const* a, Byte const* b, std::size_t words) {
  unsigned sum = 0;
  for (std::size_t w = 0; w < words; ++w) {
    sum += _popcount<Hardware>(_load64(a + 8 * w) ^ _load64(b + 8 * w));
  }
  return sum;
}

#if defined(QOR_RUNTIME_TARGETS)
/// Whether this processor has the POPCNT instruction.
inline bool _hasPopcount() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt");
}
#endif

/// Whether this processor has both POPCNT and AVX2, and functions can be
/// compiled for them.
inline bool _hasWide() {
#if defined(QOR_RUNTIME_TARGETS)
  return _hasPopcount() && __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

}  // namespace

}  // namespace qor::algorithms::misc
