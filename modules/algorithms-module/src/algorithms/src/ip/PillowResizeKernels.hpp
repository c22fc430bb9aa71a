#pragma once

// The inner loops of the Pillow-compatible resampling: multiply-adds of 8-bit
// values by fixed-point weights, 16 output values at a time. The portable
// kernels are plain C++; the AVX2 ones give the same sums with vector
// instructions. Every kernel returns exactly Pillow's value for every output.

#include <cstddef>
#include <cstdint>

namespace qor::algorithms::ip::pillow {

// Weights carry 22 fractional bits: 8 bits of pixel value, 22 bits of weight
// and 2 bits of head room fit a 32-bit sum, as in Pillow's 8-bit path.
constexpr int kPrecisionBits = 32 - 8 - 2;
constexpr std::int32_t kRounding = std::int32_t{1} << (kPrecisionBits - 1);

// Output values computed side by side: the horizontal pass resamples this
// many rows at once.
constexpr int kLanes = 16;

// The taps of every output position of one axis: output o reads `count[o]`
// inputs from `first[o]` on, with the weights at weights + o * stride.
struct Taps {
  int size = 0;
  int stride = 0;
  int const* first = nullptr;
  int const* count = nullptr;
  std::int32_t const* weights = nullptr;
};

struct Kernels {
  // 16 rows of interleaved channels (1 to 4, the index plus one) resampled
  // along the row. The rows come transposed: value v of the 16 rows at
  // columns[v * 16 ...]; the output values leave the same way,
  // taps.size * channels of them.
  void (*horizontal[4])(std::uint8_t const* columns, Taps taps, std::uint8_t* result);
  // One output row from `count` input rows, `step` bytes apart from `in` on,
  // over `length` values.
  void (*verticalRow)(std::uint8_t const* in, std::size_t step, int count,
                      std::int32_t const* weights, int length, std::uint8_t* out);
};

Kernels const& portableKernels();

// Null where the build or the processor has no AVX2.
Kernels const* avx2Kernels();

// dst[j * dstStep + i] = src[i * srcStep + j] for i < rows, j < cols.
void transpose(std::uint8_t const* src, std::size_t srcStep, std::uint8_t* dst, std::size_t dstStep,
               int rows, int cols);

}  // namespace qor::algorithms::ip::pillow
