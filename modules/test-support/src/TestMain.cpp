// The main of every test program. With QOR_TEST_LOCALE=comma in the
// environment, all tests run under a comma-decimal process locale, C and C++
// alike, so that any number the code writes or reads through the global
// locale shows up as a failure; unset, empty or "C", they run in the classic
// locale the process starts with.
//
// The user's cache directory (XDG_CACHE_HOME, where compiled models are kept)
// is a folder of the tests' own temporary folder, so that no test writes into
// the cache of the user who runs it.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <string>

#include "qor/testing/CommaLocale.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  char const* const testRoot = std::getenv("QOR_TEST_TMP");
  std::string const cache =
      (testRoot != nullptr && *testRoot != '\0' ? std::string(testRoot) : ::testing::TempDir()) +
      "/qor-test-cache";
  ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  char const* const variant = std::getenv("QOR_TEST_LOCALE");
  std::string const name = variant != nullptr ? variant : "";
  if (name == "comma") {
    std::locale::global(qor::testing::commaLocale());
    if (!qor::testing::setCommaCLocale()) {
      std::fprintf(stderr, "%s\n", qor::testing::missingCommaCLocaleText().c_str());
      return 1;
    }
  } else if (!name.empty() && name != "C") {
    std::fprintf(stderr, "QOR_TEST_LOCALE: unknown value '%s' (comma, C or empty)\n", name.c_str());
    return 1;
  }
  return RUN_ALL_TESTS();
}
