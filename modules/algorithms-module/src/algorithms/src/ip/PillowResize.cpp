#include "qor/algorithms/ip/PillowResize.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

// The hot loops are plain integer multiply-adds that the compiler vectorises
// (the project's -O2 would leave loops of unknown length scalar); they are
// built twice, for AVX2 and the baseline, and picked at load time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define QOR_VECTOR_CLONES __attribute__((target_clones("avx2", "default"), optimize("O3")))
#else
#define QOR_VECTOR_CLONES
#endif

namespace qor::algorithms::ip {
namespace {

// Coefficients in fixed point with 22 fractional bits: 8 bits of pixel value,
// 22 bits of weight and 2 bits of head room fit a 32-bit sum, as in Pillow's
// 8-bit path.
constexpr int _precisionBits = 32 - 8 - 2;
constexpr std::int32_t _rounding = std::int32_t{1} << (_precisionBits - 1);

double _sinc(double x) {
  if (x == 0.0) {
    return 1.0;
  }
  x *= std::numbers::pi;
  return std::sin(x) / x;
}

double _boxFilter(double x) { return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0; }

double _bilinearFilter(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

double _hammingFilter(double x) {
  x = std::fabs(x);
  if (x == 0.0) {
    return 1.0;
  }
  if (x >= 1.0) {
    return 0.0;
  }
  x *= std::numbers::pi;
  // Pillow writes the window's constants in single precision; 0.54 and 0.46
  // as doubles move a weight by one fixed-point unit now and then, and so
  // round a few output values in a hundred million one level apart.
  return std::sin(x) / x * (double{0.54f} + double{0.46f} * std::cos(x));
}

// Keys' cubic convolution kernel with a = -0.5 (R. Keys, "Cubic convolution
// interpolation for digital image processing", IEEE ASSP 29(6), 1981).
double _bicubicFilter(double x) {
  constexpr double a = -0.5;
  x = std::fabs(x);
  if (x < 1.0) {
    return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
  }
  if (x < 2.0) {
    return (((x - 5.0) * x + 8.0) * x - 4.0) * a;
  }
  return 0.0;
}

double _lanczosFilter(double x) {
  if (x > -3.0 && x < 3.0) {
    return _sinc(x) * _sinc(x / 3.0);
  }
  return 0.0;
}

struct _Filter {
  double (*function)(double);
  double support;
};

_Filter _filterOf(PillowFilter filter) {
  switch (filter) {
    case PillowFilter::BOX:
      return {&_boxFilter, 0.5};
    case PillowFilter::BILINEAR:
      return {&_bilinearFilter, 1.0};
    case PillowFilter::HAMMING:
      return {&_hammingFilter, 1.0};
    case PillowFilter::BICUBIC:
      return {&_bicubicFilter, 2.0};
    case PillowFilter::LANCZOS:
      return {&_lanczosFilter, 3.0};
  }
  throw std::invalid_argument("pillowResize: unknown filter");
}

// For every output position: the first input position it reads, how many it
// reads, and their fixed-point weights (ksize slots each, unused ones 0).
struct _Coefficients {
  int ksize = 0;
  std::vector<int> first;
  std::vector<int> count;
  std::vector<std::int32_t> weights;
};

_Coefficients _computeCoefficients(int inSize, int outSize, _Filter const& filter) {
  double const scale = static_cast<double>(inSize) / outSize;
  // A reduction widens the kernel by its factor, so that every input pixel
  // contributes; an enlargement keeps the filter's own support.
  double const filterScale = std::max(scale, 1.0);
  double const support = filter.support * filterScale;
  _Coefficients c;
  c.ksize = static_cast<int>(std::ceil(support)) * 2 + 1;
  c.first.resize(outSize);
  c.count.resize(outSize);
  c.weights.assign(static_cast<std::size_t>(outSize) * c.ksize, 0);
  std::vector<double> k(c.ksize);
  for (int out = 0; out < outSize; ++out) {
    double const center = (out + 0.5) * scale;
    // Truncation of the shifted value rounds the window's ends.
    int const xmin = std::max(static_cast<int>(center - support + 0.5), 0);
    int const xmax = std::min(static_cast<int>(center + support + 0.5), inSize);
    int const n = xmax - xmin;
    double sum = 0.0;
    for (int x = 0; x < n; ++x) {
      k[x] = filter.function((x + xmin - center + 0.5) / filterScale);
      sum += k[x];
    }
    std::int32_t* w = &c.weights[static_cast<std::size_t>(out) * c.ksize];
    for (int x = 0; x < n; ++x) {
      double const normalised = sum != 0.0 ? k[x] / sum : k[x];
      double const scaled = normalised * (1 << _precisionBits);
      w[x] = static_cast<std::int32_t>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
    }
    c.first[out] = xmin;
    c.count[out] = n;
  }
  return c;
}

inline std::uint8_t _clip8(std::int32_t value) {
  return static_cast<std::uint8_t>(std::clamp(value >> _precisionBits, 0, 255));
}

// The horizontal pass works on the interleaved row as it is: the weights of
// every output pixel are repeated once per channel and read in blocks of
// _block values (a multiple of 1, 2, 3 and 4 channels), summed lane by lane,
// and the lanes of each channel added at the end. Integer sums do not depend
// on their order, so the result equals the tap-by-tap sum. Unsigned lanes
// wrap instead of overflowing; the final sum fits 32 bits again.
constexpr int _block = 24;

struct _HorizontalTable {
  int stride = 0;           // values per output pixel in `weights`
  std::vector<int> start;   // first value of the row it reads
  std::vector<int> blocks;  // number of blocks it reads
  std::vector<int> count;   // number of taps (pixels) it reads
  std::vector<std::uint32_t> weights;
};

_HorizontalTable _expand(_Coefficients const& c, int channels) {
  _HorizontalTable t;
  t.stride = (c.ksize * channels + _block - 1) / _block * _block;
  auto const outSize = c.first.size();
  t.start.resize(outSize);
  t.blocks.resize(outSize);
  t.count = c.count;
  t.weights.assign(outSize * t.stride, 0);
  for (std::size_t x = 0; x < outSize; ++x) {
    t.start[x] = c.first[x] * channels;
    t.blocks[x] = (c.count[x] * channels + _block - 1) / _block;
    for (int i = 0; i < c.count[x]; ++i) {
      for (int ch = 0; ch < channels; ++ch) {
        t.weights[x * t.stride + i * channels + ch] =
            static_cast<std::uint32_t>(c.weights[x * c.ksize + i]);
      }
    }
  }
  return t;
}

// One output row of the horizontal pass from one interleaved input row of
// `rowLength` values.
QOR_VECTOR_CLONES
void _horizontalRow(std::uint8_t const* __restrict row, int rowLength, int channels,
                    _HorizontalTable const& t, int outWidth, std::uint8_t* __restrict out) {
  for (int x = 0; x < outWidth; ++x) {
    std::uint8_t const* __restrict p = row + t.start[x];
    std::uint32_t const* __restrict w = &t.weights[static_cast<std::size_t>(x) * t.stride];
    int const blocks = t.blocks[x];
    if (t.start[x] + blocks * _block <= rowLength) {
      std::uint32_t lanes[_block] = {};
      for (int b = 0; b < blocks; ++b) {
        for (int j = 0; j < _block; ++j) {
          lanes[j] += static_cast<std::uint32_t>(p[b * _block + j]) * w[b * _block + j];
        }
      }
      for (int ch = 0; ch < channels; ++ch) {
        std::uint32_t sum = static_cast<std::uint32_t>(_rounding);
        for (int j = ch; j < _block; j += channels) {
          sum += lanes[j];
        }
        out[x * channels + ch] = _clip8(static_cast<std::int32_t>(sum));
      }
    } else {
      // Near the row's end a whole block would read past it.
      int const values = t.count[x] * channels;
      for (int ch = 0; ch < channels; ++ch) {
        std::uint32_t sum = static_cast<std::uint32_t>(_rounding);
        for (int i = ch; i < values; i += channels) {
          sum += static_cast<std::uint32_t>(p[i]) * w[i];
        }
        out[x * channels + ch] = _clip8(static_cast<std::int32_t>(sum));
      }
    }
  }
}

// One output row of the vertical pass over `length` interleaved values.
QOR_VECTOR_CLONES
void _verticalRow(cv::Mat const& in, int first, int count, std::int32_t const* __restrict w,
                  int length, std::uint32_t* __restrict acc, std::uint8_t* __restrict out) {
  std::fill(acc, acc + length, static_cast<std::uint32_t>(_rounding));
  for (int k = 0; k < count; ++k) {
    std::uint8_t const* __restrict row = in.ptr<std::uint8_t>(first + k);
    auto const weight = static_cast<std::uint32_t>(w[k]);
    for (int i = 0; i < length; ++i) {
      acc[i] += static_cast<std::uint32_t>(row[i]) * weight;
    }
  }
  for (int i = 0; i < length; ++i) {
    out[i] = _clip8(static_cast<std::int32_t>(acc[i]));
  }
}

// Rows firstRow .. firstRow + out.rows - 1 of `in`, resampled along x into `out`.
void _resampleHorizontal(cv::Mat const& in, int firstRow, cv::Mat& out, _Coefficients const& c) {
  int const channels = in.channels();
  int const rowLength = in.cols * channels;
  _HorizontalTable const table = _expand(c, channels);
  cv::parallel_for_(cv::Range(0, out.rows), [&](cv::Range const& range) {
    for (int y = range.start; y < range.end; ++y) {
      _horizontalRow(in.ptr<std::uint8_t>(firstRow + y), rowLength, channels, table, out.cols,
                     out.ptr<std::uint8_t>(y));
    }
  });
}

void _resampleVertical(cv::Mat const& in, cv::Mat& out, _Coefficients const& c, int shift) {
  int const length = in.cols * in.channels();
  cv::parallel_for_(cv::Range(0, out.rows), [&](cv::Range const& range) {
    std::vector<std::uint32_t> acc(length);
    for (int y = range.start; y < range.end; ++y) {
      _verticalRow(in, c.first[y] - shift, c.count[y],
                   &c.weights[static_cast<std::size_t>(y) * c.ksize], length, acc.data(),
                   out.ptr<std::uint8_t>(y));
    }
  });
}

}  // namespace

cv::Mat pillowResize(cv::Mat const& src, cv::Size const& size, PillowFilter filter) {
  if (src.empty()) {
    throw std::invalid_argument("pillowResize: empty source image");
  }
  if (src.depth() != CV_8U || src.channels() > 4 || src.dims != 2) {
    throw std::invalid_argument("pillowResize: only 8-bit images with 1 to 4 channels");
  }
  if (size.width < 1 || size.height < 1) {
    throw std::invalid_argument("pillowResize: target size must be at least 1 x 1");
  }
  _Filter const f = _filterOf(filter);
  bool const horizontal = size.width != src.cols;
  bool const vertical = size.height != src.rows;
  if (!horizontal && !vertical) {
    return src.clone();
  }

  _Coefficients const cx =
      horizontal ? _computeCoefficients(src.cols, size.width, f) : _Coefficients{};
  _Coefficients const cy =
      vertical ? _computeCoefficients(src.rows, size.height, f) : _Coefficients{};

  cv::Mat current = src;
  int shift = 0;
  if (horizontal) {
    // Only the rows that the vertical pass will read are resampled.
    int firstRow = 0;
    int lastRow = src.rows;
    if (vertical) {
      firstRow = cy.first.front();
      lastRow = cy.first.back() + cy.count.back();
    }
    cv::Mat temp(lastRow - firstRow, size.width, src.type());
    _resampleHorizontal(src, firstRow, temp, cx);
    current = temp;
    shift = firstRow;
  }
  if (!vertical) {
    return current;
  }
  cv::Mat out(size.height, current.cols, src.type());
  _resampleVertical(current, out, cy, shift);
  return out;
}

}  // namespace qor::algorithms::ip
