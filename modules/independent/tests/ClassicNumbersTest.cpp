// The classic-locale numbers are checked against the C library itself, run in
// the "C" locale: the same texts as printf, the same values and lengths as
// strtof and strtod; and then again under a comma-decimal locale, where the C
// library changes and they must not.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "qor/independent/ClassicNumbers.hpp"
#include "qor/testing/CommaLocale.hpp"

namespace qor::independent {
namespace {

using qor::testing::NumericLocale;
using qor::testing::ScopedNumericLocale;

std::string printed(char const* format, int precision, double value) {
  // The longest text here is the largest double at 17 fixed places: 309 integer digits, the point
  // and 17 decimals, just over 320 characters, which fits.
  char text[512];
  std::snprintf(text, sizeof text, format, precision, value);
  return text;
}

std::vector<double> const& values() {
  // The F literals keep the float's exact value in a double, so printf writes the float's binary
  // expansion, not 0.9.
  static std::vector<double> const list = {
      0.0,
      -0.0,
      1.5,
      -2.25,
      0.1,
      0.9F,
      0.123456789F,
      1e-7,
      5e-7,
      0.0078125,  // 2^-7: an exact tie at the sixth decimal, rounded to even
      0.5,
      2.5,
      123456789.0,
      1e21,
      1e300,
      std::numeric_limits<float>::max(),
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
  };
  return list;
}

// The fixed ("%f") and general ("%g") texts of one value at one precision.
struct Written {
  std::string fixed;
  std::string general;
};

// Each value at several precisions, as printf writes it.
std::vector<Written> printfTexts() {
  std::vector<Written> texts;
  for (double value : values()) {
    // 21 values at four precisions give 84 cases, in the same order as ourTexts, so case i matches
    // case i: value i / 4 at precision index i % 4.
    for (int precision : {1, 6, 9, 17}) {
      texts.push_back({printed("%.*f", precision, value), printed("%.*g", precision, value)});
    }
  }
  return texts;
}

std::vector<Written> ourTexts() {
  // The same loops as printfTexts, with the library's fixedText and generalText in place of
  // printf.
  std::vector<Written> texts;
  for (double value : values()) {
    for (int precision : {1, 6, 9, 17}) {
      texts.push_back({fixedText(value, precision), generalText(value, precision)});
    }
  }
  return texts;
}

void expectSameTexts(std::vector<Written> const& actual, std::vector<Written> const& expected) {
  // Asserted first so the loop below never indexes past the shorter list.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    EXPECT_EQ(actual[i].fixed, expected[i].fixed) << "case " << i;
    EXPECT_EQ(actual[i].general, expected[i].general) << "case " << i;
  }
}

TEST(ClassicNumbersTest, WritesWhatPrintfWritesInTheCLocaleWhateverTheGlobalLocales) {
  std::vector<Written> expected;
  {
    // The expected texts come from printf once, under the classic locale, and are reused below
    // after the locale changes.
    ScopedNumericLocale const classic(NumericLocale::classic);
    expected = printfTexts();
    expectSameTexts(ourTexts(), expected);
    // The texts the earlier sites wrote: std::to_string and a classic stream.
    for (float value : {0.3F, 0.123456789F, 1e-5F, 4.0F}) {
      // std::to_string of a float writes six decimals, e.g. 4.0F as "4.000000".
      EXPECT_EQ(fixedText(value), std::to_string(value));
      std::ostringstream stream;
      stream.imbue(std::locale::classic());
      stream << value;
      // A classic stream writes six significant digits by default, e.g. 0.3F as "0.3".
      EXPECT_EQ(generalText(value), stream.str());
    }
  }
  ScopedNumericLocale const comma(NumericLocale::comma);
  // Both checks prove the comma locale took effect; without them the comparison below could pass
  // without testing anything.
  ASSERT_EQ(printed("%.*f", 1, 1.5), "1,5") << "the comma locale is not in effect";
  std::ostringstream stream;
  stream << 1234567;
  ASSERT_EQ(stream.str(), "1.234.567") << "the comma locale is not in effect";
  expectSameTexts(ourTexts(), expected);
  EXPECT_EQ(fixedText(0.3F), "0.300000");
  // Eight significant digits with no grouping dot, though the locale groups thousands.
  EXPECT_EQ(generalText(1234567.5, 8), "1234567.5");
}

// clang-format off
std::vector<std::string> const& texts() {
  // Covers leading whitespace and trailing junk, empty and unreadable input, a comma decimal,
  // hexadecimal floats, infinities and NaNs, results that overflow or underflow float or double,
  // and digit strings thousands of characters long.
  static std::vector<std::string> const list = {
      "1.4", "0.9", "-0", "+2", " \t\n\v\f\r1.5e3xyz", "", "abc", "1,5", ".5", "5.", ".", "-.e1",
      "1e", "1e+", "1.5.5", "--1", "+-1", "- 1", "12345678901234567890123",
      "0x1.8p3", "0X1P-2", "0x.8", "0x", "0xg", "0x-1", "-0x10", "0x1p99999", "0x1p-99999",
      "inf", "-Infinity", "INFx", "nan", "-nan", "nan(123)x", "nan(",
      "Inf", "-Inf", "1.0e-05", "3.40282346638529e+38", "3.4028236e38",
      "1e39", "-1e39", "1e-40", "1e-46", "1e-50", "1e400", "-1e400", "1e-400",
      "1e99999999999999999999", "1e-99999999999999999999",
      "0." + std::string(5000, '0') + "1", "-1" + std::string(400, '0'),
      "4" + std::string(5000, '0'), "0.0000" + std::string(400, '9'),
  };
  return list;
}
// clang-format on

template <class Real>
struct Reading {
  Real value;
  std::size_t length;
  // Whether the reading fell to zero or infinity beyond the type's range.
  bool outOfRange;
};

template <class Real>
Reading<Real> cLibraryReading(std::string const& text) {
  char* end = nullptr;
  // Cleared first because strtof and strtod set errno only on error.
  errno = 0;
  Real const value = std::is_same_v<Real, float> ? std::strtof(text.c_str(), &end)
                                                 : std::strtod(text.c_str(), &end);
  // The C library reports a subnormal result as a range error too; only
  // numbers rounded to zero or infinity count as out of range here.
  bool const outOfRange = errno == ERANGE && (value == 0 || std::isinf(value));
  // When nothing is read, end stays at the start, so the length is 0.
  return {value, static_cast<std::size_t>(end - text.c_str()), outOfRange};
}

template <class Real>
Reading<Real> ourReading(std::string const& text) {
  // The reader fills this with the number of characters used and the range flag.
  NumberExtent extent;
  Real const value =
      std::is_same_v<Real, float> ? readFloat(text, &extent) : readDouble(text, &extent);
  return {value, extent.length, extent.outOfRange};
}

template <class Real>
void expectSameReading(Reading<Real> const& actual, Reading<Real> const& expected,
                       std::string const& text) {
  // Some texts run to thousands of characters; only the first 40 go into a failure message.
  std::string const what = text.size() > 40 ? text.substr(0, 40) + "..." : text;
  // NaN never equals itself, so only its kind is compared.
  if (std::isnan(expected.value)) {
    EXPECT_TRUE(std::isnan(actual.value)) << what;
  } else {
    EXPECT_EQ(actual.value, expected.value) << what;
  }
  // Checked apart from the value, since -0 equals 0; this tells "-0" from "0".
  EXPECT_EQ(std::signbit(actual.value), std::signbit(expected.value)) << what;
  EXPECT_EQ(actual.length, expected.length) << what;
  EXPECT_EQ(actual.outOfRange, expected.outOfRange) << what;
}

template <class Real>
void expectReadsAsTheCLibrary() {
  std::vector<Reading<Real>> expected;
  {
    ScopedNumericLocale const classic(NumericLocale::classic);
    for (std::string const& text : texts()) {
      expected.push_back(cLibraryReading<Real>(text));
      expectSameReading(ourReading<Real>(text), expected.back(), text);
    }
  }
  ScopedNumericLocale const comma(NumericLocale::comma);
  // Under the comma locale strtof and strtod stop at the '.', reading "1.4" as 1; this proves the
  // locale changed before our reader is checked against the classic readings.
  ASSERT_EQ(cLibraryReading<Real>("1.4").value, Real(1)) << "the comma locale is not in effect";
  // Indices line up with the readings gathered above in the same order.
  for (std::size_t i = 0; i < texts().size(); ++i) {
    expectSameReading(ourReading<Real>(texts()[i]), expected[i], texts()[i]);
  }
}

TEST(ClassicNumbersTest, ReadsFloatsAsStrtofInTheCLocaleWhateverTheGlobalLocales) {
  expectReadsAsTheCLibrary<float>();
}

TEST(ClassicNumbersTest, ReadsDoublesAsStrtodInTheCLocaleWhateverTheGlobalLocales) {
  expectReadsAsTheCLibrary<double>();
}

TEST(ClassicNumbersTest, ReadsOnlyTheViewAndTakesNoExtent) {
  std::string const text = "1.2599";
  // The view ends at "1.25", so the reader must stop there and not go on to the string's "99".
  EXPECT_EQ(readDouble(std::string_view(text).substr(0, 4)), 1.25);
  EXPECT_EQ(readFloat(std::string_view(text).substr(0, 2)), 1.0F);
  EXPECT_EQ(readFloat(std::string_view()), 0.0F);
  // Preset to values a failed read must overwrite: reading "x" resets the length to 0 and the flag
  // to false.
  NumberExtent extent{7, true};
  EXPECT_EQ(readDouble("x", &extent), 0.0);
  EXPECT_EQ(extent.length, 0u);
  EXPECT_FALSE(extent.outOfRange);
}

// The flag picks the reader: classic whatever the locales, or the C library
// in the current C locale.
TEST(ClassicNumbersTest, StrtofReadsClassicallyOnlyWithTheFlag) {
  ScopedNumericLocale const comma(NumericLocale::comma);
  EXPECT_EQ(independent::strtof("0.5", true), 0.5F);
  EXPECT_EQ(independent::strtof("  -2.25e1xyz", true), -22.5F);
  EXPECT_EQ(independent::strtof("none", true), 0.0F);
  EXPECT_EQ(independent::strtof(nullptr, true), 0.0F);
  // Without the flag the C library reads in the comma locale: it stops at the '.' in "0.5" to give
  // 0, and reads "0,5" as 0.5.
  EXPECT_EQ(independent::strtof("0.5", false), 0.0F);
  EXPECT_EQ(independent::strtof("0,5", false), 0.5F);
}

TEST(ClassicNumbersTest, PunctFacetGivesAStreamItsDecimalPointAndNoGrouping) {
  ScopedNumericLocale const comma(NumericLocale::comma);
  std::ostringstream out;
  // The facet's template argument is the decimal point; the classic locale beneath it pays no heed
  // to the global comma locale.
  out.imbue(std::locale(std::locale::classic(), new punct_facet<char, '.'>));
  out << 1234567.5 << ' ' << 1234567;
  // The double is written with six significant digits, and the integer 1234567 shows no grouping.
  EXPECT_EQ(out.str(), "1.23457e+06 1234567");
  std::istringstream in("2.75");
  in.imbue(std::locale(std::locale::classic(), new punct_facet<char, ','>));
  double value = 0.0;
  in >> value;
  // With ',' as the decimal point, the stream stops at the '.' in "2.75" and reads 2.
  EXPECT_EQ(value, 2.0);
}

}  // namespace
}  // namespace qor::independent
