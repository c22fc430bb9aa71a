// The main of every test program. QOR_TEST_LOCALE names the process locale
// of each pass over the selected tests, comma-separated: "C" (or nothing) the
// classic locale the process starts with, "comma" a comma-decimal one, C and
// C++ alike, so that any number the code writes or reads through the global
// locale shows up as a failure. "comma,C" runs every selected test twice in
// one process, first under the comma locale, then as it is (unless
// --gtest_repeat asks for more iterations, which then take the locales in
// turn). Tests of a comma pass are named "comma-locale/<suite>.<test>" in
// the output and in the failure summary, and child processes, such as the
// ones death tests start, inherit the locale of the running pass through
// QOR_TEST_LOCALE.
//
// The user's cache directory (XDG_CACHE_HOME, where compiled models are kept)
// is a folder of the tests' own temporary folder, so that no test writes into
// the cache of the user who runs it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BuildPaths.hpp"
#include "PassPrinter.hpp"
#include "qor/testing/CommaLocale.hpp"

namespace {

using qor::testing::NumericLocale;

// The passes a QOR_TEST_LOCALE value names; nothing for a name that is not
// "C" or "comma".
std::optional<std::vector<NumericLocale>> _passes(char const* value) {
  std::vector<NumericLocale> passes;
  std::istringstream names(value != nullptr ? value : "");
  for (std::string name; std::getline(names, name, ',');) {
    if (name.empty() || name == "C") {
      passes.push_back(NumericLocale::classic);
    } else if (name == "comma") {
      passes.push_back(NumericLocale::comma);
    } else {
      return std::nullopt;
    }
  }
  if (passes.empty()) passes.push_back(NumericLocale::classic);
  return passes;
}

// Puts the process in `locale`, C library and C++ alike, and names it in
// QOR_TEST_LOCALE for the processes the tests start; false when the C
// library lacks it.
bool _enter(NumericLocale locale) {
  if (!qor::testing::useNumericLocale(locale)) return false;
  ::setenv("QOR_TEST_LOCALE", locale == NumericLocale::comma ? "comma" : "C", 1);
  return true;
}

// Puts the process in the locale of each pass before its tests run.
class LocaleSwitch : public ::testing::EmptyTestEventListener {
 public:
  explicit LocaleSwitch(std::vector<NumericLocale> passes) : passes_(std::move(passes)) {}

  void OnTestIterationStart(::testing::UnitTest const&, int iteration) override {
    if (!_enter(passes_[static_cast<std::size_t>(iteration) % passes_.size()])) {
      std::fprintf(stderr, "%s\n", qor::testing::missingCommaCLocaleText().c_str());
      std::exit(1);
    }
  }

 private:
  std::vector<NumericLocale> passes_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  char const* const testRoot = std::getenv("QOR_TEST_TMP");
  std::string const cache =
      (testRoot != nullptr && *testRoot != '\0' ? std::string(testRoot) : ::testing::TempDir()) +
      "/qor-test-cache";
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  // Where the build put the comma-decimal C locale; child processes inherit it.
  ::setenv("LOCPATH", QOR_TEST_LOCALE_DIR, 0);

  char const* const variant = std::getenv("QOR_TEST_LOCALE");
  std::optional<std::vector<NumericLocale>> const passes = _passes(variant);
  if (!passes) {
    std::fprintf(stderr,
                 "QOR_TEST_LOCALE: unknown value '%s' (C, comma or a list of them such as "
                 "comma,C; empty means C)\n",
                 variant);
    return 1;
  }
  // Every locale once, the first pass's last: a missing comma locale fails
  // the program before any test runs, and a process whose iterations send no
  // events (the child of a death test) runs under the locale it was handed.
  for (auto locale = passes->rbegin(); locale != passes->rend(); ++locale) {
    if (!_enter(*locale)) {
      std::fprintf(stderr, "%s\n", qor::testing::missingCommaCLocaleText().c_str());
      return 1;
    }
  }
  if (passes->size() > 1 && GTEST_FLAG_GET(repeat) == 1) {
    GTEST_FLAG_SET(repeat, static_cast<std::int32_t>(passes->size()));
  }

  std::vector<std::string> labels;
  for (NumericLocale locale : *passes) {
    labels.push_back(locale == NumericLocale::comma ? "comma-locale/" : "");
  }
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  listeners.Append(new LocaleSwitch(*passes));
  if (::testing::TestEventListener* const printer = listeners.default_result_printer()) {
    delete listeners.Release(printer);
    listeners.Append(new qor::testing::PassPrinter(std::move(labels)));
  }
  return RUN_ALL_TESTS();
}
