/*
 * Implements the resampling kernels declared in the header, in a portable and an AVX2 form, plus a
 * byte-matrix transpose. The horizontal kernels take 16 rows transposed, so the 16 lanes of one
 * input value sit side by side and are resampled together tap by tap. The vertical kernels combine
 * `count` input rows into one output row. Both kinds start each sum at kRounding and clip it by
 * shifting out kPrecisionBits and clamping. avx2Kernels hands out its table only when the build
 * and the running processor both have AVX2, and null otherwise.
 */
#include "PillowResizeKernels.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define QOR_PILLOW_AVX2 1
#include <immintrin.h>
#endif

namespace qor::algorithms::ip::pillow {
namespace {

// Pillow's clip8: the integer part of the sum, clamped to 0 .. 255.
inline std::uint8_t _clip8(std::int32_t sum) {
  // Worked example: weights summing to 1 << 22 over pixels of 200 give 2^21 + 200 * 2^22, which
  // shifts to 200. Sums made negative by negative weights clamp to 0.
  return static_cast<std::uint8_t>(std::clamp(sum >> kPrecisionBits, 0, 255));
}

// --- Portable ---------------------------------------------------------------

template <int Channels>
void _horizontalPortableOf(std::uint8_t const* columns, Taps taps, std::uint8_t* result) {
  for (int x = 0; x < taps.size; ++x) {
    std::int32_t const* w = taps.weights + static_cast<std::size_t>(x) * taps.stride;
    // Each input column holds Channels * kLanes bytes, so with 3 channels, column 5 starts at byte
    // 240.
    std::uint8_t const* p = columns + taps.first[x] * Channels * kLanes;
    // Sums start at kRounding, half a unit, so the final shift rounds to nearest instead of
    // truncating.
    std::int32_t sums[Channels][kLanes];
    for (auto& lanes : sums) {
      std::fill(lanes, lanes + kLanes, kRounding);
    }
    // p moves one whole input column per tap, since a tap's inputs are consecutive columns from
    // first[x] on.
    for (int k = 0; k < taps.count[x]; ++k, p += Channels * kLanes) {
      for (int ch = 0; ch < Channels; ++ch) {
        for (int lane = 0; lane < kLanes; ++lane) {
          sums[ch][lane] += p[ch * kLanes + lane] * w[k];
        }
      }
    }
    for (int ch = 0; ch < Channels; ++ch) {
      for (int lane = 0; lane < kLanes; ++lane) {
        // The output keeps the input's layout: output column x, then channel, then lane.
        result[(x * Channels + ch) * kLanes + lane] = _clip8(sums[ch][lane]);
      }
    }
  }
}

// Values from `from` on, one at a time.
void _verticalTail(std::uint8_t const* in, std::size_t step, int count, std::int32_t const* weights,
                   int from, int length, std::uint8_t* out) {
  // Does nothing when `from` equals `length`, which happens when length is a multiple of the
  // vector width.
  for (int i = from; i < length; ++i) {
    std::int32_t sum = kRounding;
    for (int k = 0; k < count; ++k) {
      sum += in[k * step + i] * weights[k];
    }
    out[i] = _clip8(sum);
  }
}

void _verticalRowPortable(std::uint8_t const* in, std::size_t step, int count,
                          std::int32_t const* weights, int length, std::uint8_t* out) {
  int i = 0;
  // Full groups of 16 first. For length 37, the groups start at 0 and 16, and values 32 to 36 go
  // to _verticalTail.
  for (; i + kLanes <= length; i += kLanes) {
    std::int32_t sums[kLanes];
    std::fill(sums, sums + kLanes, kRounding);
    std::uint8_t const* p = in + i;
    for (int k = 0; k < count; ++k, p += step) {
      for (int lane = 0; lane < kLanes; ++lane) {
        sums[lane] += p[lane] * weights[k];
      }
    }
    for (int lane = 0; lane < kLanes; ++lane) {
      out[i + lane] = _clip8(sums[lane]);
    }
  }
  _verticalTail(in, step, count, weights, i, length, out);
}

// --- AVX2 -------------------------------------------------------------------
//
// Eight 32-bit sums per register, two registers per 16 lanes. The loops over
// channels and registers are unrolled so that the sums stay in registers.

#if defined(QOR_PILLOW_AVX2)

#define QOR_AVX2 [[gnu::target("avx2")]]

// The eight bytes at p, widened to 32 bits, times w.
QOR_AVX2 inline __m256i _products(std::uint8_t const* p, __m256i w) {
  // Reads exactly eight bytes. cvtepu8 zero-extends them, so pixels count as 0 to 255.
  __m128i const bytes = _mm_loadl_epi64(reinterpret_cast<__m128i const*>(p));
  return _mm256_mullo_epi32(_mm256_cvtepu8_epi32(bytes), w);
}

// Clips the 16 sums of `low` and `high` to bytes, in order, at p. The packs
// work within 128-bit halves, so the 64-bit quarters are put in order between
// them; after the shift every value fits 16 bits unsaturated.
QOR_AVX2 inline void _store(std::uint8_t* p, __m256i low, __m256i high) {
  // After the saturating pack, the quarters hold low 0-3, high 0-3, low 4-7, high 4-7. 0xD8 picks
  // quarters 0, 2, 1, 3, giving low 0-7 then high 0-7.
  __m256i const words =
      _mm256_permute4x64_epi64(_mm256_packs_epi32(_mm256_srai_epi32(low, kPrecisionBits),
                                                  _mm256_srai_epi32(high, kPrecisionBits)),
                               0xD8);
  // packus saturates signed words to 0 to 255, the same clamp _clip8 applies.
  __m128i const bytes =
      _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
}

template <int Channels>
QOR_AVX2 void _horizontalAvx2Of(std::uint8_t const* columns, Taps taps, std::uint8_t* result) {
  constexpr int step = Channels * kLanes;
  for (int x = 0; x < taps.size; ++x) {
    std::int32_t const* w = taps.weights + static_cast<std::size_t>(x) * taps.stride;
    std::uint8_t const* p = columns + taps.first[x] * step;
    // Two accumulators per channel: sums[2 * ch] for lanes 0-7 and sums[2 * ch + 1] for lanes
    // 8-15, which is eight registers at four channels.
    __m256i sums[2 * Channels];
#pragma GCC unroll 8
    for (auto& s : sums) {
      s = _mm256_set1_epi32(kRounding);
    }
    for (int k = 0; k < taps.count[x]; ++k, p += step) {
      __m256i const weight = _mm256_set1_epi32(w[k]);
#pragma GCC unroll 8
      for (int ch = 0; ch < Channels; ++ch) {
        sums[2 * ch] = _mm256_add_epi32(sums[2 * ch], _products(p + ch * kLanes, weight));
        sums[2 * ch + 1] =
            _mm256_add_epi32(sums[2 * ch + 1], _products(p + ch * kLanes + 8, weight));
      }
    }
#pragma GCC unroll 8
    for (int ch = 0; ch < Channels; ++ch) {
      _store(result + (x * Channels + ch) * kLanes, sums[2 * ch], sums[2 * ch + 1]);
    }
  }
}

QOR_AVX2 void _verticalRowAvx2(std::uint8_t const* in, std::size_t step, int count,
                               std::int32_t const* weights, int length, std::uint8_t* out) {
  int i = 0;
  // Takes 32 values per pass with four accumulators, then one 16-wide pass, then the scalar tail.
  // For length 50, that is 0-31, then 32-47, then 48 and 49.
  for (; i + 2 * kLanes <= length; i += 2 * kLanes) {
    __m256i sums[4];
#pragma GCC unroll 8
    for (auto& s : sums) {
      s = _mm256_set1_epi32(kRounding);
    }
    std::uint8_t const* p = in + i;
    for (int k = 0; k < count; ++k, p += step) {
      __m256i const weight = _mm256_set1_epi32(weights[k]);
#pragma GCC unroll 8
      for (int part = 0; part < 4; ++part) {
        sums[part] = _mm256_add_epi32(sums[part], _products(p + 8 * part, weight));
      }
    }
    _store(out + i, sums[0], sums[1]);
    _store(out + i + kLanes, sums[2], sums[3]);
  }
  for (; i + kLanes <= length; i += kLanes) {
    __m256i low = _mm256_set1_epi32(kRounding);
    __m256i high = low;
    std::uint8_t const* p = in + i;
    for (int k = 0; k < count; ++k, p += step) {
      __m256i const weight = _mm256_set1_epi32(weights[k]);
      low = _mm256_add_epi32(low, _products(p, weight));
      high = _mm256_add_epi32(high, _products(p + 8, weight));
    }
    _store(out + i, low, high);
  }
  _verticalTail(in, step, count, weights, i, length, out);
}

#endif

}  // namespace

Kernels const& portableKernels() {
  static Kernels const kernels{{&_horizontalPortableOf<1>, &_horizontalPortableOf<2>,
                                &_horizontalPortableOf<3>, &_horizontalPortableOf<4>},
                               &_verticalRowPortable};
  return kernels;
}

Kernels const* avx2Kernels() {
#if defined(QOR_PILLOW_AVX2)
  static Kernels const kernels{
      {&_horizontalAvx2Of<1>, &_horizontalAvx2Of<2>, &_horizontalAvx2Of<3>, &_horizontalAvx2Of<4>},
      &_verticalRowAvx2};
  // The table is built once, but processor support is checked on every call.
  return __builtin_cpu_supports("avx2") ? &kernels : nullptr;
#else
  return nullptr;
#endif
}

void transpose(std::uint8_t const* src, std::size_t srcStep, std::uint8_t* dst, std::size_t dstStep,
               int rows, int cols) {
  // i carries over from the tile loop, so the rows % 16 rows left after the last full band are
  // handled by the scalar loop below.
  int i = 0;
#if defined(__SSE2__)
  // 16 x 16 tiles: interleave the rows' bytes, then pairs, quads and halves
  // of rows, so that each register ends up holding one column.
  for (; i + 16 <= rows; i += 16) {
    int j = 0;
    for (; j + 16 <= cols; j += 16) {
      __m128i a[16];
      __m128i b[16];
      for (int r = 0; r < 16; ++r) {
        a[r] = _mm_loadu_si128(reinterpret_cast<__m128i const*>(src + (i + r) * srcStep + j));
      }
      for (int r = 0; r < 16; r += 2) {
        // b[r] interleaves columns 0-7 of rows r and r + 1 byte by byte, and b[r + 1] does the
        // same for columns 8-15.
        b[r] = _mm_unpacklo_epi8(a[r], a[r + 1]);
        b[r + 1] = _mm_unpackhi_epi8(a[r], a[r + 1]);
      }
      for (int q = 0; q < 16; q += 4) {
        a[q] = _mm_unpacklo_epi16(b[q], b[q + 2]);
        a[q + 1] = _mm_unpackhi_epi16(b[q], b[q + 2]);
        a[q + 2] = _mm_unpacklo_epi16(b[q + 1], b[q + 3]);
        a[q + 3] = _mm_unpackhi_epi16(b[q + 1], b[q + 3]);
      }
      for (int q = 0; q < 16; q += 8) {
        for (int m = 0; m < 4; ++m) {
          b[q + 2 * m] = _mm_unpacklo_epi32(a[q + m], a[q + 4 + m]);
          b[q + 2 * m + 1] = _mm_unpackhi_epi32(a[q + m], a[q + 4 + m]);
        }
      }
      // Each store writes 16 consecutive bytes at output row j + column, which is one source
      // column of this 16-row band.
      for (int g = 0; g < 8; ++g) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (j + 2 * g) * dstStep + i),
                         _mm_unpacklo_epi64(b[g], b[8 + g]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (j + 2 * g + 1) * dstStep + i),
                         _mm_unpackhi_epi64(b[g], b[8 + g]));
      }
    }
    // Columns past the last full tile of this band are copied byte by byte.
    for (; j < cols; ++j) {
      for (int r = i; r < i + 16; ++r) {
        dst[j * dstStep + r] = src[r * srcStep + j];
      }
    }
  }
#endif
  for (; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      dst[j * dstStep + i] = src[i * srcStep + j];
    }
  }
}

}  // namespace qor::algorithms::ip::pillow
