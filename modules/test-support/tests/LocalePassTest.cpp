// The locale passes of qor-test-main: each pass runs under the locale it
// names, C library and C++ alike, in the order named, hands its locale on to
// the processes a test starts, and names the failures of a comma pass so
// that a run's output says which pass failed.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace qor::testing {
namespace {

std::string _env(char const* name) {
  char const* const value = std::getenv(name);
  return value != nullptr ? value : "";
}

// "0,5" in the comma pass, "0.5" in the plain one; the pass is the one the
// main names in QOR_TEST_LOCALE for the processes tests start.
std::string _expectedHalf() { return _env("QOR_TEST_LOCALE") == "comma" ? "0,5" : "0.5"; }

std::string _printedHalf() {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", 0.5);
  return text;
}

std::string _streamedHalf() {
  std::ostringstream out;
  out << 0.5;
  return out.str();
}

TEST(LocalePassTest, TheRunningPassIsOneLocaleForCAndCpp) {
  std::string const pass = _env("QOR_TEST_LOCALE");
  EXPECT_TRUE(pass == "comma" || pass == "C") << "the main names the running pass: " << pass;
  EXPECT_EQ(_printedHalf(), _expectedHalf()) << pass;
  EXPECT_EQ(_streamedHalf(), _expectedHalf()) << pass;
}

TEST(LocalePassTest, AChildProcessRunsUnderThePassLocale) {
  // A death test's child starts the program anew, as any program started by
  // a test does; only the environment tells it the pass.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string const expected = _expectedHalf();
  EXPECT_EXIT(std::exit(_printedHalf() == expected && _streamedHalf() == expected ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

// Run by PassOutputTest in a process of its own, where it prints what it
// meets and fails in the pass QOR_PROBE_FAILS_IN names; elsewhere it passes.
TEST(LocalePassProbe, PrintsItsDecimalPoints) {
  std::cout << "probe: " << _printedHalf() << " " << _streamedHalf() << std::endl;
  if (_env("QOR_PROBE_FAILS_IN") == _env("QOR_TEST_LOCALE")) ADD_FAILURE() << "asked to fail";
}

struct ProbeRun {
  int status = -1;
  std::string output;
};

// This program with only the probe selected, standard output and error read.
ProbeRun _runProbe(std::string const& locales, std::string const& failsIn) {
  std::string const self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string const command = "QOR_TEST_LOCALE=" + locales + " QOR_PROBE_FAILS_IN=" + failsIn +
                              " '" + self + "' --gtest_filter=LocalePassProbe.* 2>&1";
  ProbeRun run;
  std::FILE* const pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.output.append(buffer, read);
  }
  int const status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Each piece is found in `text` after the one before it.
::testing::AssertionResult _inOrder(std::string const& text,
                                    std::vector<std::string> const& pieces) {
  std::size_t at = 0;
  for (std::string const& piece : pieces) {
    std::size_t const found = text.find(piece, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure() << "no \"" << piece << "\" after offset " << at;
    }
    at = found + piece.size();
  }
  return ::testing::AssertionSuccess();
}

TEST(PassOutputTest, CommaPassFirstAndEveryFailureNamedWithItsPass) {
  std::string const run = "[ RUN      ] ";
  std::string const failed = "[  FAILED  ] ";
  std::string const probe = "LocalePassProbe.PrintsItsDecimalPoints";
  std::string const comma = "comma-locale/" + probe;
  struct Case {
    std::string failsIn;
    int status;
    std::vector<std::string> lines;  // in this order in the output
  };
  std::vector<Case> const cases = {
      {"none", 0, {run + comma, "probe: 0,5 0,5", run + probe, "probe: 0.5 0.5", "2 passes"}},
      {"comma",
       1,
       {run + comma, "probe: 0,5 0,5", failed + comma, run + probe, "[       OK ] " + probe,
        "2 passes", "1 failure:\n" + failed + comma + "\n"}},
      {"C",
       1,
       {run + comma, "[       OK ] " + comma, run + probe, "probe: 0.5 0.5", failed + probe,
        "2 passes", "1 failure:\n" + failed + probe + "\n"}},
  };
  for (Case const& c : cases) {
    ProbeRun const result = _runProbe("comma,C", c.failsIn);
    EXPECT_EQ(result.status, c.status) << c.failsIn << "\n" << result.output;
    EXPECT_TRUE(_inOrder(result.output, c.lines)) << c.failsIn << "\n" << result.output;
  }
}

}  // namespace
}  // namespace qor::testing
