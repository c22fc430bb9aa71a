#include "qor/algorithms/ip/PillowResize.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <stdexcept>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include "PillowResizeKernels.hpp"

namespace qor::algorithms::ip {
namespace {

using pillow::kLanes;
using pillow::kPrecisionBits;

// The kernels below repeat Pillow's double-precision arithmetic operation for
// operation: a weight a last bit apart can round to another fixed-point value.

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
  if (x >= -3.0 && x < 3.0) {
    return _sinc(x) * _sinc(x / 3.0);
  }
  return 0.0;
}

struct Filter {
  double (*function)(double);
  double support;
};

Filter _filterOf(PillowFilter filter) {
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
struct Coefficients {
  int ksize = 0;
  std::vector<int> first;
  std::vector<int> count;
  std::vector<std::int32_t> weights;

  pillow::Taps taps() const {
    return {static_cast<int>(first.size()), ksize, first.data(), count.data(), weights.data()};
  }
  // Multiply-adds per output value, for sizing the work of a thread.
  double meanCount() const {
    double total = 0.0;
    for (int n : count) {
      total += n;
    }
    return total / static_cast<double>(count.size());
  }
};

Coefficients _computeCoefficients(int inSize, int outSize, Filter const& filter) {
  double const scale = static_cast<double>(inSize) / outSize;
  // A reduction widens the kernel by its factor, so that every input pixel
  // contributes; an enlargement keeps the filter's own support.
  double const filterScale = std::max(scale, 1.0);
  double const inverseScale = 1.0 / filterScale;
  double const support = filter.support * filterScale;
  Coefficients c;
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
      k[x] = filter.function((x + xmin - center + 0.5) * inverseScale);
      sum += k[x];
    }
    std::int32_t* w = &c.weights[static_cast<std::size_t>(out) * c.ksize];
    for (int x = 0; x < n; ++x) {
      double const normalised = sum != 0.0 ? k[x] / sum : k[x];
      double const scaled = normalised * (1 << kPrecisionBits);
      w[x] = static_cast<std::int32_t>(scaled < 0.0 ? scaled - 0.5 : scaled + 0.5);
    }
    c.first[out] = xmin;
    c.count[out] = n;
  }
  return c;
}

// Below this many multiply-adds a pass runs on the calling thread: handing
// it to worker threads would cost more than it saves.
constexpr double _workPerThread = 1 << 18;

void _parallel(int items, double workPerItem, std::function<void(cv::Range const&)> const& body) {
  double const stripes = std::min<double>(items, items * workPerItem / _workPerThread);
  if (stripes < 2.0) {
    body(cv::Range(0, items));
  } else {
    cv::parallel_for_(cv::Range(0, items), body, stripes);
  }
}

// Rows firstRow .. firstRow + out.rows - 1 of `in`, resampled along x into
// `out`, 16 rows at a time: transposed, the same position of 16 rows lies in
// one register.
void _resampleHorizontal(cv::Mat const& in, int firstRow, cv::Mat& out, Coefficients const& c,
                         pillow::Kernels const& kernels) {
  int const channels = in.channels();
  int const inValues = in.cols * channels;
  int const outValues = out.cols * channels;
  int const blocks = (out.rows + kLanes - 1) / kLanes;
  pillow::Taps const taps = c.taps();
  _parallel(blocks, c.meanCount() * outValues * kLanes, [&](cv::Range const& range) {
    std::vector<std::uint8_t> columns(static_cast<std::size_t>(inValues) * kLanes);
    std::vector<std::uint8_t> result(static_cast<std::size_t>(outValues) * kLanes);
    for (int block = range.start; block < range.end; ++block) {
      int const y = block * kLanes;
      int const rows = std::min(kLanes, out.rows - y);
      pillow::transpose(in.ptr<std::uint8_t>(firstRow + y), in.step, columns.data(), kLanes, rows,
                        inValues);
      kernels.horizontal[channels - 1](columns.data(), taps, result.data());
      pillow::transpose(result.data(), kLanes, out.ptr<std::uint8_t>(y), out.step, outValues, rows);
    }
  });
}

// `in` starts at input row `shift`.
void _resampleVertical(cv::Mat const& in, cv::Mat& out, Coefficients const& c, int shift,
                       pillow::Kernels const& kernels) {
  int const length = in.cols * in.channels();
  _parallel(out.rows, c.meanCount() * length, [&](cv::Range const& range) {
    for (int y = range.start; y < range.end; ++y) {
      kernels.verticalRow(in.ptr<std::uint8_t>(c.first[y] - shift), in.step, c.count[y],
                          c.weights.data() + static_cast<std::size_t>(y) * c.ksize, length,
                          out.ptr<std::uint8_t>(y));
    }
  });
}

pillow::Kernels const& _kernelsOf(detail::PillowKernels choice) {
  pillow::Kernels const* avx2 = pillow::avx2Kernels();
  if (choice == detail::PillowKernels::FASTEST && avx2 != nullptr) {
    return *avx2;
  }
  return pillow::portableKernels();
}

}  // namespace

cv::Mat pillowResize(cv::Mat const& src, cv::Size const& size, PillowFilter filter) {
  return detail::pillowResize(src, size, filter, detail::PillowKernels::FASTEST);
}

cv::Mat detail::pillowResize(cv::Mat const& src, cv::Size const& size, PillowFilter filter,
                             PillowKernels choice) {
  if (src.empty()) {
    throw std::invalid_argument("pillowResize: empty source image");
  }
  if (src.depth() != CV_8U || src.channels() > 4 || src.dims != 2) {
    throw std::invalid_argument("pillowResize: only 8-bit images with 1 to 4 channels");
  }
  if (size.width < 1 || size.height < 1) {
    throw std::invalid_argument("pillowResize: target size must be at least 1 x 1");
  }
  Filter const f = _filterOf(filter);
  pillow::Kernels const& kernels = _kernelsOf(choice);
  bool const horizontal = size.width != src.cols;
  bool const vertical = size.height != src.rows;
  if (!horizontal && !vertical) {
    return src.clone();
  }

  Coefficients const cx =
      horizontal ? _computeCoefficients(src.cols, size.width, f) : Coefficients{};
  Coefficients const cy =
      vertical ? _computeCoefficients(src.rows, size.height, f) : Coefficients{};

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
    _resampleHorizontal(src, firstRow, temp, cx, kernels);
    current = temp;
    shift = firstRow;
  }
  if (!vertical) {
    return current;
  }
  cv::Mat out(size.height, current.cols, src.type());
  _resampleVertical(current, out, cy, shift, kernels);
  return out;
}

}  // namespace qor::algorithms::ip
