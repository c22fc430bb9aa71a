/*
 * Writes GoogleTest's progress and summary lines to standard output, one per `_line` call, each
 * flushed at once. `OnTestIterationStart` picks the pass label that `nameOf` puts before every
 * test name for the rest of the iteration, so it must run before that iteration's other events.
 * `OnTestIterationEnd` adds the pass's passed and skipped counts, and its labelled failures, to
 * running totals. `OnTestProgramEnd` reads those totals to report a run that only skipped and,
 * after two or more passes, to list the failures of all of them.
 */
#include "PassPrinter.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qor::testing {
namespace {

// Picks the singular word only for exactly one, so `_count(1, "failure", "failures")` gives "1
// failure" and a count of 0 gives "0 failures".
std::string _count(int count, char const* one, char const* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string _tests(int count) { return _count(count, "test", "tests"); }

std::string _suites(int count) { return _count(count, "test suite", "test suites"); }

// ", where TypeParam = … and GetParam() = …" as GoogleTest appends it to a
// failed test's name; empty for a plain test.
std::string _parameters(::testing::TestInfo const& test) {
  // Both are null for a plain test; a test with both gives ", where TypeParam = int and GetParam()
  // = 3".
  char const* const type = test.type_param();
  char const* const value = test.value_param();
  if (type == nullptr && value == nullptr) return "";
  std::string text = ", where ";
  if (type != nullptr) text += std::string("TypeParam = ") + type;
  if (type != nullptr && value != nullptr) text += " and ";
  if (value != nullptr) text += std::string("GetParam() = ") + value;
  return text;
}

// " (12 ms)" when GoogleTest prints times, else nothing.
std::string _time(::testing::TimeInMillis milliseconds, char const* unit = " ms") {
  // With time printing switched off, the test-end and total lines carry no time at all.
  if (!GTEST_FLAG_GET(print_time)) return "";
  return " (" + std::to_string(milliseconds) + unit + ")";
}

void _line(std::string const& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

PassPrinter::PassPrinter(std::vector<std::string> labels) : labels_(std::move(labels)) {}

std::string PassPrinter::nameOf(::testing::TestInfo const& test) const {
  return label_ + test.test_suite_name() + "." + test.name();
}

void PassPrinter::OnTestIterationStart(::testing::UnitTest const& unit, int iteration) {
  // labels_ must not be empty, since the modulo divides by its size. With labels {"comma-locale/",
  // ""} and three iterations, iteration 2 maps to index 0 and takes the comma label again.
  label_ = labels_[static_cast<std::size_t>(iteration) % labels_.size()];
  // Counts iterations begun; OnTestProgramEnd prints the cross-pass summary only once this reaches
  // 2.
  ++passes_;
  // The main raises repeat to the number of passes, so with two locales each iteration gets this
  // header naming its label.
  if (GTEST_FLAG_GET(repeat) != 1) {
    _line("\nRepeating all tests (iteration " + std::to_string(iteration + 1) + ")" +
          (label_.empty() ? "" : ", named " + label_ + "<suite>.<test>") + " . . .\n");
  }
  std::string const filter = GTEST_FLAG_GET(filter);
  // The default filter "*" prints no note.
  if (filter != "*") _line("Note: Google Test filter = " + filter);
  _line("[==========] Running " + _tests(unit.test_to_run_count()) + " from " +
        _suites(unit.test_suite_to_run_count()) + ".");
}

void PassPrinter::OnEnvironmentsSetUpStart(::testing::UnitTest const&) {
  _line("[----------] Global test environment set-up.");
}

void PassPrinter::OnTestSuiteStart(::testing::TestSuite const& suite) {
  std::string text =
      "[----------] " + _tests(suite.test_to_run_count()) + " from " + label_ + suite.name();
  if (suite.type_param() != nullptr)
    text += std::string(", where TypeParam = ") + suite.type_param();
  _line(text);
}

void PassPrinter::OnTestStart(::testing::TestInfo const& test) {
  _line("[ RUN      ] " + nameOf(test));
}

void PassPrinter::OnTestDisabled(::testing::TestInfo const& test) {
  _line("[ DISABLED ] " + nameOf(test));
}

void PassPrinter::OnTestPartResult(::testing::TestPartResult const& result) {
  // Successful parts print nothing; a part with a negative line number shows only its file.
  if (result.type() == ::testing::TestPartResult::kSuccess) return;
  std::string text = result.file_name() != nullptr ? result.file_name() : "unknown file";
  if (result.line_number() >= 0) text += ":" + std::to_string(result.line_number());
  text += result.skipped() ? ": Skipped\n" : ": Failure\n";
  _line(text + result.message());
}

void PassPrinter::OnTestEnd(::testing::TestInfo const& test) {
  ::testing::TestResult const& result = *test.result();
  std::string text = result.Passed()    ? "[       OK ] "
                     : result.Skipped() ? "[  SKIPPED ] "
                                        : "[  FAILED  ] ";
  text += nameOf(test);
  // Like GoogleTest, only a failed test's line carries its type or value parameters.
  if (result.Failed()) text += _parameters(test);
  _line(text + _time(result.elapsed_time()));
}

void PassPrinter::OnTestSuiteEnd(::testing::TestSuite const& suite) {
  // Without times this summary line is left out entirely.
  if (!GTEST_FLAG_GET(print_time)) return;
  _line("[----------] " + _tests(suite.test_to_run_count()) + " from " + label_ + suite.name() +
        _time(suite.elapsed_time(), " ms total") + "\n");
}

void PassPrinter::OnEnvironmentsTearDownStart(::testing::UnitTest const&) {
  _line("[----------] Global test environment tear-down");
}

void PassPrinter::OnTestIterationEnd(::testing::UnitTest const& unit, int) {
  _line("[==========] " + _tests(unit.test_to_run_count()) + " from " +
        _suites(unit.test_suite_to_run_count()) + " ran." +
        _time(unit.elapsed_time(), " ms total"));
  _line("[  PASSED  ] " + _tests(unit.successful_test_count()) + ".");
  // These totals build up over every pass for OnTestProgramEnd.
  passed_ += unit.successful_test_count();
  skipped_ += unit.skipped_test_count();

  std::vector<std::string> skipped;
  std::vector<std::string> failed;
  // Tests and suites filtered out are skipped. A suite's ad hoc result holds failures from its
  // suite-level set-up or tear-down, and the unit's holds failures from the global environments.
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    ::testing::TestSuite const& suite = *unit.GetTestSuite(i);
    if (!suite.should_run()) continue;
    for (int j = 0; j < suite.total_test_count(); ++j) {
      ::testing::TestInfo const& test = *suite.GetTestInfo(j);
      if (!test.should_run()) continue;
      if (test.result()->Skipped()) skipped.push_back(nameOf(test));
      if (test.result()->Failed()) failed.push_back(nameOf(test) + _parameters(test));
    }
    if (suite.ad_hoc_test_result().Failed()) {
      failed.push_back(label_ + suite.name() + ": SetUpTestSuite or TearDownTestSuite");
    }
  }
  if (unit.ad_hoc_test_result().Failed()) {
    failed.push_back(label_ + "(outside any test: the global set-up or tear-down)");
  }
  if (!skipped.empty()) {
    _line("[  SKIPPED ] " + _tests(static_cast<int>(skipped.size())) + ", listed below:");
    for (std::string const& name : skipped) _line("[  SKIPPED ] " + name);
  }
  if (!failed.empty()) {
    _line("[  FAILED  ] " + _count(static_cast<int>(failed.size()), "failure", "failures") +
          ", listed below:");
    for (std::string const& name : failed) _line("[  FAILED  ] " + name);
    _line("");
  }
  // This pass's failures join failed_ with their labels, so the final summary can tell the passes
  // apart.
  failed_.insert(failed_.end(), failed.begin(), failed.end());
  int const disabled = unit.reportable_disabled_test_count();
  // No notice when disabled tests are being run anyway.
  if (disabled > 0 && !GTEST_FLAG_GET(also_run_disabled_tests)) {
    _line("  YOU HAVE " + std::to_string(disabled) + " DISABLED " +
          (disabled == 1 ? "TEST" : "TESTS") + "\n");
  }
}

void PassPrinter::OnTestProgramEnd(::testing::UnitTest const&) {
  // CTest counts a run that skipped all it selected as skipped (and only
  // such a run: a skipped case must not hide a failed one).
  if (skipped_ > 0 && passed_ == 0 && failed_.empty()) _line("[  SKIPPED ] every selected test");
  // A single pass stops here. Two passes with three tests passed and one failure give
  // "[==========] 2 passes: 3 tests passed, 1 failure:", followed by the failed names.
  if (passes_ < 2) return;
  _line("[==========] " + std::to_string(passes_) + " passes: " + _tests(passed_) + " passed, " +
        _count(static_cast<int>(failed_.size()), "failure", "failures") +
        (failed_.empty() ? "." : ":"));
  for (std::string const& name : failed_) _line("[  FAILED  ] " + name);
}

}  // namespace qor::testing
