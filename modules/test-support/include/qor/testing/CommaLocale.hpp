#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale>
#include <string>

namespace qor::testing {

// Punctuation as many process locales have it: a decimal comma and digits
// grouped by three with a '.' ("1.234.567,5"). A facet of its own, so the C++
// side needs no locale installed on the machine.
struct CommaNumpunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// The classic locale with CommaNumpunct. It has no name, so making it the
// global C++ locale leaves the C locale alone.
inline std::locale commaLocale() { return std::locale(std::locale::classic(), new CommaNumpunct); }

// The C library needs a real locale for a decimal comma. The build compiles
// one with glibc's localedef into the build folder, and the tests' main
// points LOCPATH there unless the caller set it already.
inline constexpr char const* kCommaCLocaleName = "de_DE.UTF-8";

// Switches LC_NUMERIC to the comma locale; true when the C library now writes
// a decimal comma.
inline bool setCommaCLocale() {
  if (std::setlocale(LC_NUMERIC, kCommaCLocaleName) == nullptr) return false;
  std::lconv const* const conventions = std::localeconv();
  return conventions != nullptr && std::string(conventions->decimal_point) == ",";
}

// Says which C locale is missing, where it was looked for and what makes it.
inline std::string missingCommaCLocaleText() {
  char const* const path = std::getenv("LOCPATH");
  return std::string("no comma-decimal C locale ") + kCommaCLocaleName + " under LOCPATH '" +
         (path != nullptr ? path : "") +
         "'; the build makes it with localedef from Debian's package `locales`";
}

enum class NumericLocale {
  classic,  // std::locale::classic() and the C library's "C"
  comma,    // commaLocale() and the comma C locale above
};

// Makes `locale` the global C++ locale and the C library's LC_NUMERIC; false
// when the C library has no such locale (see missingCommaCLocaleText).
// Process-wide: not while other threads of the test run.
inline bool useNumericLocale(NumericLocale locale) {
  if (locale == NumericLocale::classic) {
    std::locale::global(std::locale::classic());
    return std::setlocale(LC_NUMERIC, "C") != nullptr;
  }
  std::locale::global(commaLocale());
  return setCommaCLocale();
}

// For the life of the object the global C++ locale and the C library's
// LC_NUMERIC are the given ones; both are put back afterwards. Fails the
// running test when the comma C locale is missing. Not for tests that run
// threads of their own meanwhile: the global locales are process-wide.
class ScopedNumericLocale {
 public:
  explicit ScopedNumericLocale(NumericLocale locale) {
    char const* const current = std::setlocale(LC_NUMERIC, nullptr);
    previousC_ = current != nullptr ? current : "C";
    if (!useNumericLocale(locale)) ADD_FAILURE() << missingCommaCLocaleText();
  }
  ~ScopedNumericLocale() {
    std::setlocale(LC_NUMERIC, previousC_.c_str());
    std::locale::global(previousCpp_);
  }
  ScopedNumericLocale(ScopedNumericLocale const&) = delete;
  ScopedNumericLocale& operator=(ScopedNumericLocale const&) = delete;

 private:
  std::locale previousCpp_;  // a copy of the global locale
  std::string previousC_;
};

}  // namespace qor::testing
