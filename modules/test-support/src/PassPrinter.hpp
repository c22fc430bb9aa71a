#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::testing {

// GoogleTest's progress and summary lines, with every test of a pass named
// "<label><suite>.<test>", so that a program which runs its tests once per
// process locale says which pass a line and a failure belong to. After the
// last of several passes it lists the failures of all of them. Replaces
// GoogleTest's default printer: writes to standard output, in its format but
// without colour, and flushes after every event, so the lines keep their
// place among what the code under test writes.
class PassPrinter : public ::testing::EmptyTestEventListener {
 public:
  // Iteration i of the run is labelled labels[i % labels.size()]; not empty.
  explicit PassPrinter(std::vector<std::string> labels);

  void OnTestIterationStart(::testing::UnitTest const& unit, int iteration) override;
  void OnEnvironmentsSetUpStart(::testing::UnitTest const& unit) override;
  void OnTestSuiteStart(::testing::TestSuite const& suite) override;
  void OnTestStart(::testing::TestInfo const& test) override;
  void OnTestDisabled(::testing::TestInfo const& test) override;
  void OnTestPartResult(::testing::TestPartResult const& result) override;
  void OnTestEnd(::testing::TestInfo const& test) override;
  void OnTestSuiteEnd(::testing::TestSuite const& suite) override;
  void OnEnvironmentsTearDownStart(::testing::UnitTest const& unit) override;
  void OnTestIterationEnd(::testing::UnitTest const& unit, int iteration) override;
  void OnTestProgramEnd(::testing::UnitTest const& unit) override;

 private:
  // "<label><suite>.<test>" for the running pass.
  std::string nameOf(::testing::TestInfo const& test) const;

  std::vector<std::string> labels_;
  std::string label_;
  int passes_ = 0;
  int passed_ = 0;
  int skipped_ = 0;
  std::vector<std::string> failed_;  // of every pass so far, with their labels
};

}  // namespace qor::testing
