#include "qor/algorithms/misc/HashMatching.hpp"

#include <bit>
#include <cstdint>

#include "BitCounting.hpp"
#include "qor/algorithms/misc/LargestDistances.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(QOR_RUNTIME_TARGETS)
#include <immintrin.h>
#endif

// One-bit levels are read as little-endian words (level k is bit k).
static_assert(std::endian::native == std::endian::little);

// Level codes are compared a vector or word at a time: byte-wise sums of
// absolute differences (SSE2, part of every x86-64) for 2-, 4- and 8-bit
// levels and a population count of the XOR for 1-bit levels.
//
// The limited form must return exactly the partial sum at which the
// level-by-level walk stops: the first running sum above the limit, checked
// from the second level on. Every level adds a non-negative amount, so no stop
// hides inside a block whose total keeps the sum within the limit; a block
// that crosses the limit is resolved by prefix sums over its levels (4-bit
// levels), by counting (1-bit levels: the sum at the stop is always limit + 1)
// or by walking it level by level (2- and 8-bit levels, which no configuration
// uses).

namespace qor::algorithms::misc {

namespace {

unsigned _levelDifference(unsigned x, unsigned y) { return x > y ? x - y : y - x; }

// ---- the plain walk ------------------------------------------------------------

/// Sum of the level differences of one byte pair (all 8 / Q levels).
template <unsigned Q>
unsigned _byteDistance(Byte x, Byte y) {
  constexpr unsigned mask = (1u << Q) - 1u;
  unsigned sum = 0;
  for (unsigned offset = 0; offset < 8; offset += Q) {
    sum += _levelDifference((x >> offset) & mask, (y >> offset) & mask);
  }
  return sum;
}

/// Continues the level walk at byte `from` with the running `sum`, checking
/// the limit after every level but level 0; whole bytes that keep the sum
/// within the limit are added at once.
template <unsigned Q>
unsigned _walkFrom(Byte const* a, Byte const* b, std::size_t from, unsigned levels, unsigned sum,
                   bool limited, unsigned limit) {
  constexpr unsigned perByte = 8 / Q;
  constexpr unsigned mask = (1u << Q) - 1u;
  std::size_t level = from * perByte;
  for (std::size_t i = from; level < levels; ++i) {
    unsigned const here =
        levels - level < perByte ? static_cast<unsigned>(levels - level) : perByte;
    if (here == perByte) {
      unsigned const whole = _byteDistance<Q>(a[i], b[i]);
      if (!limited || sum + whole <= limit) {
        sum += whole;
        level += perByte;
        continue;
      }
    }
    for (unsigned j = 0; j < here; ++j, ++level) {
      sum += _levelDifference((a[i] >> (j * Q)) & mask, (b[i] >> (j * Q)) & mask);
      if (limited && level >= 1 && sum > limit) {
        return sum;
      }
    }
  }
  return sum;
}

// ---- 1-bit levels ----------------------------------------------------------------

/// Differing bits of `Words` whole 64-bit words.
template <bool Hardware, std::size_t Words>
QOR_ALWAYS_INLINE unsigned _differingWords(Byte const* a, Byte const* b) {
  unsigned sum = 0;
#pragma GCC unroll 8
  for (std::size_t w = 0; w < Words; ++w) {
    sum += _popcount<Hardware>(_load64(a + 8 * w) ^ _load64(b + 8 * w));
  }
  return sum;
}

/// Number of differing bits among the first `levels` bits. Bit k of the code
/// is bit k % 8 of byte k / 8, which is bit k of the little-endian words read
/// here.
template <bool Hardware>
QOR_ALWAYS_INLINE unsigned _differingBits(Byte const* a, Byte const* b, unsigned levels) {
  // The code lengths in use get straight-line code.
  if (levels == 256) {
    return _differingWords<Hardware, 4>(a, b);
  }
  if (levels == 128) {
    return _differingWords<Hardware, 2>(a, b);
  }
  std::size_t const words = levels / 64;
  unsigned sum = _differingWordsOf<Hardware>(a, b, words);
  unsigned const restBits = levels % 64;
  if (restBits != 0) {
    // Only the bytes that hold the remaining levels may be read.
    std::uint64_t x = 0;
    std::size_t const restBytes = (restBits + 7) / 8;
    for (std::size_t i = 0; i < restBytes; ++i) {
      x |= static_cast<std::uint64_t>(a[8 * words + i] ^ b[8 * words + i]) << (8 * i);
    }
    sum += _popcount<Hardware>(x & ((std::uint64_t{1} << restBits) - 1));
  }
  return sum;
}

/// Levels change the sum by 0 or 1, so the walk stops exactly at limit + 1,
/// except when level 0 alone passes a limit of 0: then it stops after level 1.
/// `total` differing bits of codes whose byte 0 differs in `firstByteDifference`.
template <bool Limited>
QOR_ALWAYS_INLINE unsigned _oneBitResult(unsigned total, unsigned firstByteDifference,
                                         unsigned limit) {
  if (!Limited || total <= limit) {
    return total;
  }
  unsigned const first = firstByteDifference & 3u;
  if (limit == 0 && (first & 1u) != 0) {
    return 1u + (first >> 1);
  }
  return limit + 1;
}

template <bool Hardware, bool Limited>
QOR_ALWAYS_INLINE unsigned _matchOneBit(Byte const* a, Byte const* b, unsigned levels,
                                        unsigned limit) {
  return _oneBitResult<Limited>(_differingBits<Hardware>(a, b, levels), a[0] ^ b[0], limit);
}

// ---- 2-, 4- and 8-bit levels -------------------------------------------------------

#if defined(__SSE2__)

/// Byte-wise sums of level differences of 16 bytes: lane 0 holds bytes 0..7,
/// lane 1 bytes 8..15.
template <unsigned Q>
QOR_ALWAYS_INLINE __m128i _blockSums(Byte const* a, Byte const* b) {
  __m128i const va = _mm_loadu_si128(reinterpret_cast<__m128i const*>(a));
  __m128i const vb = _mm_loadu_si128(reinterpret_cast<__m128i const*>(b));
  if constexpr (Q == 8) {
    return _mm_sad_epu8(va, vb);
  } else {
    __m128i const mask = _mm_set1_epi8(static_cast<char>((1u << Q) - 1u));
    __m128i sums = _mm_setzero_si128();
    for (int shift = 0; shift < 8; shift += static_cast<int>(Q)) {
      __m128i const sa = _mm_and_si128(_mm_srli_epi16(va, shift), mask);
      __m128i const sb = _mm_and_si128(_mm_srli_epi16(vb, shift), mask);
      sums = _mm_add_epi64(sums, _mm_sad_epu8(sa, sb));
    }
    return sums;
  }
}

QOR_ALWAYS_INLINE unsigned _lane0(__m128i sums) {
  return static_cast<unsigned>(_mm_cvtsi128_si32(sums));
}

QOR_ALWAYS_INLINE unsigned _lane1(__m128i sums) {
  return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

/// The 16 levels of 8 bytes of 4-bit levels, one per byte, in walk order.
QOR_ALWAYS_INLINE __m128i _levels4(Byte const* code) {
  // Interleaving the bytes with themselves shifted right by 4 puts each high
  // nibble after its byte's low one; a single mask then clears the bits of
  // the neighbouring nibbles.
  __m128i const v = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(code));
  return _mm_and_si128(_mm_unpacklo_epi8(v, _mm_srli_epi16(v, 4)), _mm_set1_epi8(0x0F));
}

/// Running sums of the level differences of 16 levels given by `_levels4`
/// (each at most 240, so they fit a byte).
QOR_ALWAYS_INLINE __m128i _runningSumsOfLevels4(__m128i la, __m128i lb) {
  __m128i p = _mm_sub_epi8(_mm_max_epu8(la, lb), _mm_min_epu8(la, lb));
  p = _mm_add_epi8(p, _mm_slli_si128(p, 1));
  p = _mm_add_epi8(p, _mm_slli_si128(p, 2));
  p = _mm_add_epi8(p, _mm_slli_si128(p, 4));
  return _mm_add_epi8(p, _mm_slli_si128(p, 8));
}

/// Running sums of the 16 levels of 8 bytes of 4-bit levels, in walk order.
QOR_ALWAYS_INLINE __m128i _runningSums4(Byte const* a, Byte const* b) {
  return _runningSumsOfLevels4(_levels4(a), _levels4(b));
}

/// Bit k is set when running sum k is above `room` (at most 239).
QOR_ALWAYS_INLINE unsigned _aboveMask4(__m128i p, unsigned room) {
  __m128i const threshold = _mm_set1_epi32(static_cast<int>((room + 1) * 0x01010101u));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(p, threshold), p)));
}

/// Running sum `index` of `p`.
QOR_ALWAYS_INLINE unsigned _runningSum4(__m128i p, unsigned index) {
  alignas(16) Byte running[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(running), p);
  return running[index];
}

/// The result of a walk that passes the limit inside 8 bytes of 4-bit levels
/// with running sums `p` from `sum` (at most `limit`): all running sums are
/// compared with the limit at once and the first one above it is taken. In
/// the first group level 0 is no stop.
QOR_ALWAYS_INLINE unsigned _stopInGroup4(__m128i p, unsigned sum, unsigned limit, bool firstGroup) {
  unsigned const room = limit - sum;  // below 240, as the group passes the limit
  unsigned above = _aboveMask4(p, room);
  if (firstGroup) {
    above &= ~1u;
  }
  return sum + _runningSum4(p, static_cast<unsigned>(__builtin_ctz(above)));
}

/// Adds 8 bytes of 4-bit levels at byte `i` to `sum`, or returns true with the
/// result in `sum` when the walk stops inside them.
QOR_ALWAYS_INLINE bool _group4(Byte const* a, Byte const* b, std::size_t i, unsigned limit,
                               unsigned& sum) {
  __m128i const p = _runningSums4(a + i, b + i);
  unsigned const total = static_cast<unsigned>(_mm_extract_epi16(p, 7)) >> 8;
  if (sum + total <= limit) {
    sum += total;
    return false;
  }
  sum = _stopInGroup4(p, sum, limit, i == 0);
  return true;
}

/// Limited walk over 4-bit levels from byte `i` (even) with the running `sum`
/// (at most `limit`): bytes go 16 at a time while they keep the sum within the
/// limit, then 8, then level by level.
__attribute__((noinline)) unsigned _limited4From(Byte const* a, Byte const* b, std::size_t i,
                                                 unsigned levels, unsigned limit, unsigned sum) {
  std::size_t const wholeBytes = levels / 2;
  for (; i + 16 <= wholeBytes; i += 16) {
    __m128i const sums = _blockSums<4>(a + i, b + i);
    unsigned const low = _lane0(sums);
    if (sum + low > limit) {
      return _stopInGroup4(_runningSums4(a + i, b + i), sum, limit, i == 0);
    }
    unsigned const high = _lane1(sums);
    if (sum + low + high > limit) {
      return _stopInGroup4(_runningSums4(a + i + 8, b + i + 8), sum + low, limit,
                           /*firstGroup=*/false);
    }
    sum += low + high;
  }
  if (i + 8 <= wholeBytes) {
    if (_group4(a, b, i, limit, sum)) {
      return sum;
    }
    i += 8;
  }
  if (i * 2 >= levels) {
    return sum;
  }
  return _walkFrom<4>(a, b, i, levels, sum, /*limited=*/true, limit);
}

/// The limited walk over 4-bit levels of at least 16 levels with a limit below
/// 240, given the first 16 levels of `a` (`_levels4`).
QOR_ALWAYS_INLINE unsigned _limited4Short(__m128i firstLevelsOfA, Byte const* a, Byte const* b,
                                          unsigned levels, unsigned limit) {
  __m128i const p = _runningSumsOfLevels4(firstLevelsOfA, _levels4(b));
  // Running sums never fall, so none above the limit means the 16 levels
  // keep the sum within it; level 0 is no stop.
  unsigned const above = _aboveMask4(p, limit) & ~1u;
  if (above != 0) {
    return _runningSum4(p, static_cast<unsigned>(__builtin_ctz(above)));
  }
  return _limited4From(a, b, 8, levels, limit, _runningSum4(p, 15));
}

/// Limited walk over 4-bit levels. Most pairs lie far apart and stop within
/// the first 16 levels, so those are resolved directly from their running
/// sums (below 256, so exact in bytes, and compared with a limit below 240,
/// which a larger limit never reaches there); this path is kept free of
/// everything else, so that it needs no stack frame.
QOR_ALWAYS_INLINE unsigned _limited4(Byte const* a, Byte const* b, unsigned levels,
                                     unsigned limit) {
  if (levels < 16 || limit >= 240) {
    return _limited4From(a, b, 0, levels, limit, /*sum=*/0);
  }
  return _limited4Short(_levels4(a), a, b, levels, limit);
}

/// Full sum over whole blocks of 16 bytes from byte 0; `i` is left at the
/// first byte not summed.
template <unsigned Q>
QOR_ALWAYS_INLINE unsigned _sumBlocks(Byte const* a, Byte const* b, std::size_t blocks,
                                      std::size_t& i) {
  __m128i total = _mm_setzero_si128();
  for (std::size_t block = 0; block < blocks; ++block, i += 16) {
    total = _mm_add_epi64(total, _blockSums<Q>(a + i, b + i));
  }
  return _lane0(total) + _lane1(total);
}

/// Limited walk over 2- or 8-bit levels: whole blocks while they keep the sum
/// within the limit, then level by level.
template <unsigned Q>
unsigned _limitedByBlocks(Byte const* a, Byte const* b, unsigned levels, unsigned limit) {
  std::size_t const wholeBytes = levels / (8 / Q);
  unsigned sum = 0;
  std::size_t i = 0;
  for (; i + 16 <= wholeBytes; i += 16) {
    __m128i const sums = _blockSums<Q>(a + i, b + i);
    unsigned const block = _lane0(sums) + _lane1(sums);
    if (sum + block > limit) {
      break;
    }
    sum += block;
  }
  return _walkFrom<Q>(a, b, i, levels, sum, /*limited=*/true, limit);
}

#endif

template <unsigned Q, bool Limited>
QOR_ALWAYS_INLINE unsigned _matchVector(Byte const* a, Byte const* b, unsigned levels,
                                        unsigned limit) {
#if defined(__SSE2__)
  if constexpr (Limited) {
    if constexpr (Q == 4) {
      return _limited4(a, b, levels, limit);
    } else {
      return _limitedByBlocks<Q>(a, b, levels, limit);
    }
  } else {
    std::size_t i = 0;
    unsigned const sum = _sumBlocks<Q>(a, b, levels / (8 / Q) / 16, i);
    if (i * (8 / Q) >= levels) {
      return sum;
    }
    return _walkFrom<Q>(a, b, i, levels, sum, /*limited=*/false, limit);
  }
#else
  return _walkFrom<Q>(a, b, 0, levels, 0, Limited, limit);
#endif
}

/// Level 0 alone: codes shorter than two levels still compare it.
QOR_ALWAYS_INLINE unsigned _firstLevel(Byte const* a, Byte const* b, unsigned q) {
  unsigned const mask = (1u << q) - 1u;
  return _levelDifference(a[0] & mask, b[0] & mask);
}

template <bool Hardware, bool Limited>
QOR_ALWAYS_INLINE unsigned _matchBody(char const* codeA, char const* codeB, unsigned c, unsigned q,
                                      unsigned limit) {
  auto const* a = reinterpret_cast<Byte const*>(codeA);
  auto const* b = reinterpret_cast<Byte const*>(codeB);
  // The configured codes first, with straight-line code.
  if (c == 256 && q == 4) {
    return _matchVector<4, Limited>(a, b, 64, limit);
  }
  if (c == 256 && q == 1) {
    return _matchOneBit<Hardware, Limited>(a, b, 256, limit);
  }
  // Shifts in place of c / q: a division would cost more than the rest.
  switch (q) {
    case 4:
      return c < 8 ? _firstLevel(a, b, 4) : _matchVector<4, Limited>(a, b, c >> 2, limit);
    case 1:
      return c < 2 ? _firstLevel(a, b, 1) : _matchOneBit<Hardware, Limited>(a, b, c, limit);
    case 2:
      return c < 4 ? _firstLevel(a, b, 2) : _matchVector<2, Limited>(a, b, c >> 1, limit);
    case 8:
      return c < 16 ? _firstLevel(a, b, 8) : _matchVector<8, Limited>(a, b, c >> 3, limit);
    default:
      // Levels would straddle bytes (or have no bits): not a code this
      // format can hold.
      return kLargestHashDistance;
  }
}

template <bool Limited>
unsigned _matchPortable(char const* a, char const* b, unsigned c, unsigned q, unsigned limit) {
  return _matchBody<false, Limited>(a, b, c, q, limit);
}

#if defined(QOR_RUNTIME_TARGETS)
template <bool Limited>
__attribute__((target("popcnt"))) unsigned _matchPopcount(char const* a, char const* b, unsigned c,
                                                          unsigned q, unsigned limit) {
  return _matchBody<true, Limited>(a, b, c, q, limit);
}

// Decided once at load time; a call made before (from another library's
// static initialisation) takes the portable count, with the same result.
bool const HAS_POPCOUNT = _hasPopcount();
#endif

template <bool Limited>
unsigned _match(char const* a, char const* b, unsigned c, unsigned q, unsigned limit) {
#if defined(QOR_RUNTIME_TARGETS)
  if (HAS_POPCOUNT) {
    return _matchPopcount<Limited>(a, b, c, q, limit);
  }
#endif
  return _matchPortable<Limited>(a, b, c, q, limit);
}

// ---- one code against a row of codes -------------------------------------------------
//
// The same kernels as above, inlined into the loop over the row with the
// choice of kernel made once and the first code's words or levels held in
// registers.

/// 1-bit levels in `Words` whole 64-bit words.
template <bool Hardware, bool Limited, std::size_t Words>
QOR_ALWAYS_INLINE void _oneBitRow(Byte const* a, Byte const* codes, std::size_t stride,
                                  std::size_t count, unsigned limit, unsigned* distances) {
  std::uint64_t words[Words];
#pragma GCC unroll 8
  for (std::size_t w = 0; w < Words; ++w) {
    words[w] = _load64(a + 8 * w);
  }
  Byte const first = a[0];
  for (std::size_t j = 0; j < count; ++j) {
    Byte const* b = codes + j * stride;
    unsigned total = 0;
#pragma GCC unroll 8
    for (std::size_t w = 0; w < Words; ++w) {
      total += _popcount<Hardware>(words[w] ^ _load64(b + 8 * w));
    }
    distances[j] = _oneBitResult<Limited>(total, first ^ b[0], limit);
  }
}

#if defined(__SSE2__)

/// The full distance of 4-bit levels in `Blocks` whole 16-byte blocks: the
/// low and the high levels of each byte go to separate vectors, whose sums
/// of absolute differences are the level differences.
template <std::size_t Blocks>
QOR_ALWAYS_INLINE void _plain4Row(Byte const* a, Byte const* codes, std::size_t stride,
                                  std::size_t count, unsigned* distances) {
  __m128i const mask = _mm_set1_epi8(0x0F);
  __m128i low[Blocks];
  __m128i high[Blocks];
  for (std::size_t block = 0; block < Blocks; ++block) {
    __m128i const va = _mm_loadu_si128(reinterpret_cast<__m128i const*>(a + 16 * block));
    low[block] = _mm_and_si128(va, mask);
    high[block] = _mm_and_si128(_mm_srli_epi16(va, 4), mask);
  }
  for (std::size_t j = 0; j < count; ++j) {
    Byte const* b = codes + j * stride;
    __m128i total = _mm_setzero_si128();
    for (std::size_t block = 0; block < Blocks; ++block) {
      __m128i const vb = _mm_loadu_si128(reinterpret_cast<__m128i const*>(b + 16 * block));
      total = _mm_add_epi64(total, _mm_sad_epu8(low[block], _mm_and_si128(vb, mask)));
      total = _mm_add_epi64(total,
                            _mm_sad_epu8(high[block], _mm_and_si128(_mm_srli_epi16(vb, 4), mask)));
    }
    distances[j] = _lane0(total) + _lane1(total);
  }
}

#endif

template <bool Hardware, bool Limited>
QOR_ALWAYS_INLINE void _matchRowBody(Byte const* a, Byte const* codes, std::size_t stride,
                                     std::size_t count, unsigned c, unsigned q, unsigned limit,
                                     unsigned* distances) {
  if (q == 1 && c == 256) {
    _oneBitRow<Hardware, Limited, 4>(a, codes, stride, count, limit, distances);
    return;
  }
  if (q == 1 && c == 128) {
    _oneBitRow<Hardware, Limited, 2>(a, codes, stride, count, limit, distances);
    return;
  }
#if defined(__SSE2__)
  if constexpr (Limited) {
    // At least 16 levels and a limit their running sums can pass.
    if (q == 4 && c >= 64 && limit < 240) {
      __m128i const firstLevels = _levels4(a);
      unsigned const levels = c >> 2;
      for (std::size_t j = 0; j < count; ++j) {
        distances[j] = _limited4Short(firstLevels, a, codes + j * stride, levels, limit);
      }
      return;
    }
  } else {
    if (q == 4 && c == 256) {
      _plain4Row<2>(a, codes, stride, count, distances);
      return;
    }
    if (q == 4 && c == 128) {
      _plain4Row<1>(a, codes, stride, count, distances);
      return;
    }
  }
#endif
  for (std::size_t j = 0; j < count; ++j) {
    distances[j] = _matchBody<Hardware, Limited>(reinterpret_cast<char const*>(a),
                                                 reinterpret_cast<char const*>(codes + j * stride),
                                                 c, q, limit);
  }
}

template <bool Limited>
void _matchRowPortable(Byte const* a, Byte const* codes, std::size_t stride, std::size_t count,
                       unsigned c, unsigned q, unsigned limit, unsigned* distances) {
  _matchRowBody<false, Limited>(a, codes, stride, count, c, q, limit, distances);
}

#if defined(QOR_RUNTIME_TARGETS)
template <bool Limited>
__attribute__((target("popcnt"))) void _matchRowPopcount(Byte const* a, Byte const* codes,
                                                         std::size_t stride, std::size_t count,
                                                         unsigned c, unsigned q, unsigned limit,
                                                         unsigned* distances) {
  _matchRowBody<true, Limited>(a, codes, stride, count, c, q, limit, distances);
}
#endif

#if defined(QOR_RUNTIME_TARGETS)

/// The full distance of 256-bit codes of 4-bit levels, 32 bytes at a time.
__attribute__((target("avx2"))) QOR_ALWAYS_INLINE void _plain4RowWide(
    Byte const* a, Byte const* codes, std::size_t stride, std::size_t count, unsigned* distances) {
  __m256i const mask = _mm256_set1_epi8(0x0F);
  __m256i const va = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(a));
  __m256i const low = _mm256_and_si256(va, mask);
  __m256i const high = _mm256_and_si256(_mm256_srli_epi16(va, 4), mask);
  for (std::size_t j = 0; j < count; ++j) {
    __m256i const vb = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(codes + j * stride));
    __m256i const sums =
        _mm256_add_epi64(_mm256_sad_epu8(low, _mm256_and_si256(vb, mask)),
                         _mm256_sad_epu8(high, _mm256_and_si256(_mm256_srli_epi16(vb, 4), mask)));
    __m128i total = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    distances[j] = _lane0(total) + _lane1(total);
  }
}

/// The limited walk over 4-bit levels (at least 16, limit below 240) for two
/// codes of the row at a time: the first 16 levels of each fill one half of
/// a 32-byte vector, whose halves make their running sums side by side.
__attribute__((target("avx2"))) QOR_ALWAYS_INLINE void _limited4RowWide(
    Byte const* a, Byte const* codes, std::size_t stride, std::size_t count, unsigned levels,
    unsigned limit, unsigned* distances) {
  __m128i const firstLevels = _levels4(a);
  __m256i const la = _mm256_broadcastsi128_si256(firstLevels);
  __m256i const mask = _mm256_set1_epi8(0x0F);
  __m256i const threshold = _mm256_set1_epi8(static_cast<char>(limit + 1));
  std::size_t j = 0;
  for (; j + 2 <= count; j += 2) {
    Byte const* b0 = codes + j * stride;
    Byte const* b1 = b0 + stride;
    __m256i const v = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<__m128i const*>(b0))),
        _mm_loadl_epi64(reinterpret_cast<__m128i const*>(b1)), 1);
    __m256i const lb = _mm256_and_si256(_mm256_unpacklo_epi8(v, _mm256_srli_epi16(v, 4)), mask);
    __m256i p = _mm256_sub_epi8(_mm256_max_epu8(la, lb), _mm256_min_epu8(la, lb));
    p = _mm256_add_epi8(p, _mm256_slli_si256(p, 1));
    p = _mm256_add_epi8(p, _mm256_slli_si256(p, 2));
    p = _mm256_add_epi8(p, _mm256_slli_si256(p, 4));
    p = _mm256_add_epi8(p, _mm256_slli_si256(p, 8));
    // Bit k of each half: running sum k is above the limit; level 0 is no stop.
    auto const above = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(p, threshold), p)));
    unsigned const above0 = above & 0xFFFEu;
    unsigned const above1 = (above >> 16) & 0xFFFEu;
    alignas(32) Byte running[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(running), p);
    distances[j] = above0 != 0 ? running[__builtin_ctz(above0)]
                               : _limited4From(a, b0, 8, levels, limit, running[15]);
    distances[j + 1] = above1 != 0 ? running[16 + __builtin_ctz(above1)]
                                   : _limited4From(a, b1, 8, levels, limit, running[31]);
  }
  if (j < count) {
    distances[j] = _limited4Short(firstLevels, a, codes + j * stride, levels, limit);
  }
}

template <bool Limited>
__attribute__((target("avx2,popcnt"))) void _matchRowWide(Byte const* a, Byte const* codes,
                                                          std::size_t stride, std::size_t count,
                                                          unsigned c, unsigned q, unsigned limit,
                                                          unsigned* distances) {
  if constexpr (Limited) {
    if (q == 4 && c >= 64 && limit < 240) {
      _limited4RowWide(a, codes, stride, count, c >> 2, limit, distances);
      return;
    }
  } else {
    if (q == 4 && c == 256) {
      _plain4RowWide(a, codes, stride, count, distances);
      return;
    }
  }
  _matchRowBody<true, Limited>(a, codes, stride, count, c, q, limit, distances);
}

bool const HAS_WIDE = _hasWide();

#endif

template <bool Limited>
void _matchRow(char const* a, char const* codes, std::size_t stride, std::size_t count, unsigned c,
               unsigned q, unsigned limit, unsigned* distances) {
  auto const* first = reinterpret_cast<Byte const*>(a);
  auto const* row = reinterpret_cast<Byte const*>(codes);
#if defined(QOR_RUNTIME_TARGETS)
  if (HAS_WIDE) {
    _matchRowWide<Limited>(first, row, stride, count, c, q, limit, distances);
    return;
  }
  if (HAS_POPCOUNT) {
    _matchRowPopcount<Limited>(first, row, stride, count, c, q, limit, distances);
    return;
  }
#endif
  _matchRowPortable<Limited>(first, row, stride, count, c, q, limit, distances);
}

/// The limited form for all but the duplicate search's codes, kept out of line
/// so that the path of those needs no stack frame.
__attribute__((noinline)) unsigned _matchLimitedOther(char const* a, char const* b, unsigned c,
                                                      unsigned q, unsigned limit) {
  return _match<true>(a, b, c, q, limit);
}

}  // namespace

unsigned matchHashes(const char* a, const char* b, unsigned const& c, unsigned const& q) {
  return _match<false>(a, b, c, q, /*limit=*/0);
}

unsigned matchHashes(const char* a, const char* b, unsigned const& c, unsigned const& q,
                     unsigned const& limit) {
#if defined(__SSE2__)
  // The duplicate search's codes, ahead of the count dispatch they do not
  // need: most calls end within a few instructions.
  if (q == 4 && c >= 8) {
    return _limited4(reinterpret_cast<Byte const*>(a), reinterpret_cast<Byte const*>(b), c >> 2,
                     limit);
  }
#endif
#if defined(QOR_RUNTIME_TARGETS)
  // One-bit codes go straight to the counting kernel, as in the plain form:
  // their limited form costs one comparison more than the count.
  if (q == 1 && HAS_POPCOUNT) {
    return _matchPopcount<true>(a, b, c, q, limit);
  }
#endif
  return _matchLimitedOther(a, b, c, q, limit);
}

void matchHashesRow(const char* a, const char* codes, std::size_t stride, std::size_t count,
                    unsigned c, unsigned q, unsigned* distances) {
  _matchRow<false>(a, codes, stride, count, c, q, /*limit=*/0, distances);
}

void matchHashesRow(const char* a, const char* codes, std::size_t stride, std::size_t count,
                    unsigned c, unsigned q, unsigned limit, unsigned* distances) {
  _matchRow<true>(a, codes, stride, count, c, q, limit, distances);
}

char const* matchHashesKernel() {
#if defined(QOR_RUNTIME_TARGETS)
  if (HAS_WIDE) {
    return "SSE2 level blocks, POPCNT for 1-bit levels; rows: AVX2 for 4-bit levels";
  }
  if (HAS_POPCOUNT) {
    return "SSE2 level blocks, POPCNT for 1-bit levels";
  }
#endif
#if defined(__SSE2__)
  return "SSE2 level blocks, portable bit count for 1-bit levels";
#else
  return "level walk, portable bit count for 1-bit levels";
#endif
}

}  // namespace qor::algorithms::misc
