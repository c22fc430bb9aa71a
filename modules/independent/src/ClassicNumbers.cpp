#include "qor/independent/ClassicNumbers.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>

// std::to_chars and std::from_chars never consult a locale; everything here
// rests on them.

namespace qor::independent {

namespace {

std::string _format(double value, std::chars_format format, int precision, std::size_t room) {
  std::string text(room, '\0');
  for (;;) {
    auto const [end, error] =
        std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
    if (error == std::errc()) {
      text.resize(static_cast<std::size_t>(end - text.data()));
      return text;
    }
    text.resize(text.size() * 2);
  }
}

bool _isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char _lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether a finite number that no type could hold lies above 1 rather than
// below: the place of its first significant digit (in units of the digit's
// bits for hexadecimal) plus its exponent. Such a number lies so far from 1
// that this rough magnitude cannot err. `number` is what std::from_chars
// matched: digits with at most one point, then perhaps an exponent.
bool _aboveOne(std::string_view number, bool hexadecimal) {
  char const exponentMark = hexadecimal ? 'p' : 'e';
  long long magnitude = 0;
  bool point = false;
  bool significant = false;
  std::size_t i = 0;
  for (; i < number.size() && _lower(number[i]) != exponentMark; ++i) {
    char const c = number[i];
    if (c == '.') {
      point = true;
    } else if (!point) {
      significant = significant || c != '0';
      if (significant) ++magnitude;
    } else if (!significant) {
      if (c != '0') break;
      --magnitude;
    }
  }
  if (hexadecimal) magnitude *= 4;
  i = number.find_first_of(hexadecimal ? "pP" : "eE");
  if (i != std::string_view::npos) {
    bool const negative = i + 1 < number.size() && number[i + 1] == '-';
    long long exponent = 0;
    for (++i; i < number.size(); ++i) {
      if (number[i] >= '0' && number[i] <= '9') {
        exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000'000LL);
      }
    }
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude > 0;
}

template <class Real>
Real _read(std::string_view text, NumberExtent* extent) {
  NumberExtent unused;
  NumberExtent& out = extent != nullptr ? *extent : unused;
  out = NumberExtent{};
  char const* const begin = text.data();
  char const* const end = begin + text.size();
  char const* at = begin;
  while (at != end && _isSpace(*at)) ++at;
  bool const negative = at != end && *at == '-';
  if (at != end && (*at == '+' || *at == '-')) ++at;
  // std::from_chars would take a second sign itself; strtod takes none.
  if (at == end || *at == '+' || *at == '-') return Real(0);

  Real value = 0;
  char const* number = at;
  bool hexadecimal = false;
  std::from_chars_result read{at, std::errc::invalid_argument};
  if (end - at >= 2 && at[0] == '0' && _lower(at[1]) == 'x') {
    number = at + 2;
    if (number != end && *number != '-') {
      read = std::from_chars(number, end, value, std::chars_format::hex);
    }
    hexadecimal = read.ec != std::errc::invalid_argument;
    // "0x" without hexadecimal digits after it: strtod reads the "0" alone.
    if (!hexadecimal) read = {at + 1, std::errc()};
  } else {
    read = std::from_chars(at, end, value);
  }
  if (read.ec == std::errc::invalid_argument) return Real(0);
  if (read.ec == std::errc::result_out_of_range) {
    out.outOfRange = true;
    value = _aboveOne(std::string_view(number, static_cast<std::size_t>(read.ptr - number)),
                      hexadecimal)
                ? std::numeric_limits<Real>::infinity()
                : Real(0);
  }
  out.length = static_cast<std::size_t>(read.ptr - begin);
  return negative ? -value : value;
}

}  // namespace

std::string fixedText(double value, int decimals) {
  decimals = std::max(decimals, 0);
  // Sign, the 309 digits of the largest double, point and decimals.
  return _format(value, std::chars_format::fixed, decimals,
                 static_cast<std::size_t>(decimals) + 320);
}

std::string generalText(double value, int significantDigits) {
  significantDigits = std::max(significantDigits, 1);
  // Sign, digits, point, and an exponent up to "e-324".
  return _format(value, std::chars_format::general, significantDigits,
                 static_cast<std::size_t>(significantDigits) + 16);
}

float readFloat(std::string_view text, NumberExtent* extent) { return _read<float>(text, extent); }

double readDouble(std::string_view text, NumberExtent* extent) {
  return _read<double>(text, extent);
}

float strtof(char const* text, bool localeIndependent) {
  if (text == nullptr) return 0.0f;
  return localeIndependent ? readFloat(text) : std::strtof(text, nullptr);
}

}  // namespace qor::independent
