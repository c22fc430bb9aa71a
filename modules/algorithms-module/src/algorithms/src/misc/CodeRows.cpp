#include "qor/algorithms/misc/CodeRows.hpp"

#include <algorithm>
#include <cstdint>

#include "BitCounting.hpp"
#include "qor/algorithms/misc/HashMatching.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(QOR_RUNTIME_TARGETS)
#include <immintrin.h>
#define QOR_CODE_ROWS_WIDE 1
#endif

// The full level distance of two codes whose levels fill whole blocks: bytes
// are split into their levels by shifts and masks, the absolute differences
// of the levels of a byte (the larger less the smaller, unsigned) are added
// up in the byte (at most 4 x 3 or 2 x 15 or 255), and one sum of absolute
// differences against zero per block adds the bytes into 64-bit lanes. For
// 1-bit levels the distance is the bit count of the XOR, over 64-bit words.
// Level k of a code sits in byte k*q/8 at bit (k*q) % 8, so summing every
// level of every byte is the same sum the level walk makes.

namespace qor::algorithms::misc {

namespace {

// ---- 16-byte blocks ------------------------------------------------------------

#if defined(__SSE2__)

/// Per byte, the sum of the level differences of that byte of a and b.
template <unsigned Q>
QOR_ALWAYS_INLINE __m128i _byteDifferences(__m128i a, __m128i b) {
  if constexpr (Q == 8) {
    return _mm_sub_epi8(_mm_max_epu8(a, b), _mm_min_epu8(a, b));
  } else {
    __m128i const mask = _mm_set1_epi8(static_cast<char>((1u << Q) - 1u));
    __m128i sum = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int shift = 0; shift < 8; shift += static_cast<int>(Q)) {
      __m128i const la = _mm_and_si128(_mm_srli_epi16(a, shift), mask);
      __m128i const lb = _mm_and_si128(_mm_srli_epi16(b, shift), mask);
      sum = _mm_add_epi8(sum, _mm_sub_epi8(_mm_max_epu8(la, lb), _mm_min_epu8(la, lb)));
    }
    return sum;
  }
}

template <unsigned Q>
QOR_ALWAYS_INLINE __m128i _blockSum(Byte const* a, Byte const* b) {
  __m128i const va = _mm_loadu_si128(reinterpret_cast<__m128i const*>(a));
  __m128i const vb = _mm_loadu_si128(reinterpret_cast<__m128i const*>(b));
  return _mm_sad_epu8(_byteDifferences<Q>(va, vb), _mm_setzero_si128());
}

template <unsigned Q>
void _scanVector(Byte const* codes, std::size_t stride, std::size_t count, std::size_t i,
                 unsigned limit, std::vector<int>& hits) {
  Byte const* a = codes + i * stride;
  std::size_t const blocks = stride / 16;
  for (std::size_t j = i + 1; j < count; ++j) {
    Byte const* b = codes + j * stride;
    __m128i total = _mm_setzero_si128();
    for (std::size_t block = 0; block < blocks; ++block) {
      total = _mm_add_epi64(total, _blockSum<Q>(a + 16 * block, b + 16 * block));
    }
    total = _mm_add_epi64(total, _mm_unpackhi_epi64(total, total));
    if (static_cast<std::uint64_t>(_mm_cvtsi128_si64(total)) <= limit) {
      hits.push_back(static_cast<int>(j));
    }
  }
}

#endif

// ---- 32-byte blocks and the POPCNT instruction --------------------------------

#if defined(QOR_CODE_ROWS_WIDE)

template <unsigned Q>
__attribute__((target("avx2"))) QOR_ALWAYS_INLINE __m256i _byteDifferencesWide(__m256i a,
                                                                               __m256i b) {
  if constexpr (Q == 8) {
    return _mm256_sub_epi8(_mm256_max_epu8(a, b), _mm256_min_epu8(a, b));
  } else {
    __m256i const mask = _mm256_set1_epi8(static_cast<char>((1u << Q) - 1u));
    __m256i sum = _mm256_setzero_si256();
#pragma GCC unroll 4
    for (int shift = 0; shift < 8; shift += static_cast<int>(Q)) {
      __m256i const la = _mm256_and_si256(_mm256_srli_epi16(a, shift), mask);
      __m256i const lb = _mm256_and_si256(_mm256_srli_epi16(b, shift), mask);
      sum = _mm256_add_epi8(sum, _mm256_sub_epi8(_mm256_max_epu8(la, lb), _mm256_min_epu8(la, lb)));
    }
    return sum;
  }
}

/// The distance over `wide` 32-byte blocks and, when `half` is set, one
/// 16-byte block after them.
template <unsigned Q>
__attribute__((target("avx2"))) QOR_ALWAYS_INLINE std::uint64_t _distanceWide(Byte const* a,
                                                                              Byte const* b,
                                                                              std::size_t wide,
                                                                              bool half) {
  __m256i total = _mm256_setzero_si256();
  for (std::size_t block = 0; block < wide; ++block) {
    __m256i const va = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(a + 32 * block));
    __m256i const vb = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(b + 32 * block));
    total = _mm256_add_epi64(
        total, _mm256_sad_epu8(_byteDifferencesWide<Q>(va, vb), _mm256_setzero_si256()));
  }
  __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
  if (half) sum = _mm_add_epi64(sum, _blockSum<Q>(a + 32 * wide, b + 32 * wide));
  sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum));
}

template <unsigned Q>
__attribute__((target("avx2"))) void _scanWide(Byte const* codes, std::size_t stride,
                                               std::size_t count, std::size_t i, unsigned limit,
                                               std::vector<int>& hits) {
  Byte const* a = codes + i * stride;
  // The code length of duplicate finding (32 bytes) keeps its query code in
  // a register.
  if (stride == 32) {
    __m256i const va = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(a));
    for (std::size_t j = i + 1; j < count; ++j) {
      __m256i const vb = _mm256_loadu_si256(reinterpret_cast<__m256i const*>(codes + j * 32));
      __m256i const sums = _mm256_sad_epu8(_byteDifferencesWide<Q>(va, vb), _mm256_setzero_si256());
      __m128i sum = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
      sum = _mm_add_epi64(sum, _mm_unpackhi_epi64(sum, sum));
      if (static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum)) <= limit) {
        hits.push_back(static_cast<int>(j));
      }
    }
    return;
  }
  std::size_t const wide = stride / 32;
  bool const half = stride % 32 != 0;
  for (std::size_t j = i + 1; j < count; ++j) {
    if (_distanceWide<Q>(a, codes + j * stride, wide, half) <= limit) {
      hits.push_back(static_cast<int>(j));
    }
  }
}

#endif

// ---- 1-bit levels ----------------------------------------------------------------

template <bool Hardware>
QOR_ALWAYS_INLINE void _scanBits(Byte const* codes, std::size_t stride, std::size_t count,
                                 std::size_t i, unsigned limit, std::vector<int>& hits) {
  Byte const* a = codes + i * stride;
  std::size_t const words = stride / 8;
  for (std::size_t j = i + 1; j < count; ++j) {
    if (_differingWordsOf<Hardware>(a, codes + j * stride, words) <= limit) {
      hits.push_back(static_cast<int>(j));
    }
  }
}

void _scanBitsPortable(Byte const* codes, std::size_t stride, std::size_t count, std::size_t i,
                       unsigned limit, std::vector<int>& hits) {
  _scanBits<false>(codes, stride, count, i, limit, hits);
}

#if defined(QOR_CODE_ROWS_WIDE)
__attribute__((target("popcnt"))) void _scanBitsHardware(Byte const* codes, std::size_t stride,
                                                         std::size_t count, std::size_t i,
                                                         unsigned limit, std::vector<int>& hits) {
  _scanBits<true>(codes, stride, count, i, limit, hits);
}
#endif

using RowScan = void (*)(Byte const*, std::size_t, std::size_t, std::size_t, unsigned,
                         std::vector<int>&);

/// The row scan of a level width (1, 2, 4 or 8) and kernel.
RowScan _rowScan(unsigned q, bool wide) {
#if defined(QOR_CODE_ROWS_WIDE)
  if (wide) {
    switch (q) {
      case 1:
        return &_scanBitsHardware;
      case 2:
        return &_scanWide<2>;
      case 4:
        return &_scanWide<4>;
      default:
        return &_scanWide<8>;
    }
  }
#else
  (void)wide;
#endif
  switch (q) {
    case 1:
      return &_scanBitsPortable;
#if defined(__SSE2__)
    case 2:
      return &_scanVector<2>;
    case 4:
      return &_scanVector<4>;
    default:
      return &_scanVector<8>;
#else
    default:
      return nullptr;
#endif
  }
}

/// The scan of codes no vector kernel covers in whole blocks: the limited
/// level walk against the row's later codes, a chunk at a time.
void _scanByMatchRows(char const* codes, std::size_t stride, std::size_t count, std::size_t i,
                      unsigned c, unsigned q, unsigned limit, std::vector<int>& hits) {
  constexpr std::size_t kChunk = 256;
  unsigned distances[kChunk];
  char const* a = codes + i * stride;
  for (std::size_t from = i + 1; from < count; from += kChunk) {
    std::size_t const n = std::min(kChunk, count - from);
    matchHashesRow(a, codes + from * stride, stride, n, c, q, limit, distances);
    for (std::size_t k = 0; k < n; ++k) {
      if (distances[k] <= limit) hits.push_back(static_cast<int>(from + k));
    }
  }
}

bool _isVectorWidth(unsigned q) { return q == 1 || q == 2 || q == 4 || q == 8; }

}  // namespace

std::vector<CodeScanKernel> supportedCodeScanKernels() {
  static bool const wide = _hasWide();
  std::vector<CodeScanKernel> kernels = {CodeScanKernel::Walk};
#if defined(__SSE2__)
  kernels.push_back(CodeScanKernel::Vector);
  if (wide) kernels.push_back(CodeScanKernel::Wide);
#endif
  return kernels;
}

CodeRows::CodeRows(std::vector<std::vector<char>> const& codes, unsigned c, unsigned q)
    : c_(c), q_(q), count_(codes.size()) {
  if (_isVectorWidth(q)) {
    // The level walk reads c / q levels, and always the first.
    std::size_t const levels = std::max<std::size_t>(c / q, 1);
    stride_ = (levels * q + 7) / 8;
    bool const wholeBytes = levels * q == stride_ * 8;
    vectorFits_ = wholeBytes && (q == 1 ? stride_ % 8 == 0 : stride_ % 16 == 0);
  }
  buffer_.assign(count_ * stride_, 0);
  lengths_.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) {
    std::vector<char> const& code = codes[i];
    if (code.size() < stride_ || code.empty()) {
      lengths_.push_back(-1);
    } else {
      lengths_.push_back(static_cast<long long>(code.size()));
      std::copy_n(code.begin(), stride_,
                  buffer_.begin() + static_cast<std::ptrdiff_t>(i * stride_));
    }
    if (lengths_.back() != lengths_.front()) uniformLengths_ = false;
  }
  if (count_ != 0 && lengths_.front() < 0) uniformLengths_ = false;
}

void CodeRows::scanRow(std::size_t i, unsigned limit, std::vector<int>& hits) const {
  static CodeScanKernel const best = supportedCodeScanKernels().back();
  scanRow(i, limit, hits, best);
}

void CodeRows::scanRow(std::size_t i, unsigned limit, std::vector<int>& hits,
                       CodeScanKernel kernel) const {
  std::size_t const first = hits.size();
  auto const* codes = reinterpret_cast<Byte const*>(buffer_.data());
  if (lengths_[i] < 0) return;
  if (kernel == CodeScanKernel::Walk) {
    char const* a = buffer_.data() + i * stride_;
    for (std::size_t j = i + 1; j < count_; ++j) {
      if (lengths_[j] != lengths_[i]) continue;
      if (matchHashes(a, buffer_.data() + j * stride_, c_, q_, limit) <= limit) {
        hits.push_back(static_cast<int>(j));
      }
    }
    return;
  }
  if (vectorFits_) {
    _rowScan(q_, kernel == CodeScanKernel::Wide)(codes, stride_, count_, i, limit, hits);
  } else {
    _scanByMatchRows(buffer_.data(), stride_, count_, i, c_, q_, limit, hits);
  }
  if (!uniformLengths_) {
    // Codes stored with another length, or too short, are compared with no
    // code: their hits go again.
    hits.erase(
        std::remove_if(hits.begin() + static_cast<std::ptrdiff_t>(first), hits.end(),
                       [&](int j) { return lengths_[static_cast<std::size_t>(j)] != lengths_[i]; }),
        hits.end());
  }
}

}  // namespace qor::algorithms::misc
