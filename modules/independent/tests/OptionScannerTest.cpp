/*
 * Drives getOption, a getopt-like scanner whose state sits in globals read and set through
 * getOptionIndex, getOptionError, getOptionalOption and getOptionArgument. Each table case resets
 * those globals and builds a null-terminated argument vector. It then calls getOption once per
 * step, checking the return value, the index afterwards and the current argument. At the end it
 * compares everything written to standard error and the final getOptionalOption value. The globals
 * persist between calls, so the fixture restores their starting values after each test, and every
 * scan must begin with the index set to 1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qor/independent/OptionScanner.hpp"

namespace qor::independent {
namespace {

// Marks a step whose current argument is not looked at (it depends on scans
// that ran before).
const char* const kUnchecked = "<unchecked>";
// kEnd is returned once scanning stops. kError, the '?' character, is returned for an unrecognized
// option or a missing argument.
constexpr int kEnd = -1;
constexpr int kError = '?';

// Expected outcome of one getOption call: its return value, the current argument (nullptr means
// none, kUnchecked means not compared) and the index afterwards.
struct Step {
  int result;
  const char* argument;  // expected current argument; nullptr for none
  int indexAfter;
};

// The option string follows getopt's form, where a letter followed by ":" takes an argument. An
// errorFlag of 0 silences the unrecognized-option and missing-argument messages but not "Invalid
// option". offendingOption is the getOptionalOption value expected after the last step.
struct ScanCase {
  const char* name;
  std::string optionString;
  std::vector<std::string> words;  // words[0] is the program name
  int errorFlag;
  std::vector<Step> steps;
  std::string standardError;
  int offendingOption;
};

// Words as a C argument vector, null-terminated like main's.
class ArgumentVector {
 public:
  // pointers_ is filled only after words_ owns the strings, so each pointer refers to a buffer
  // held here. The final nullptr matches argv[argc] in main.
  explicit ArgumentVector(std::vector<std::string> words) : words_(std::move(words)) {
    for (auto& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(words_.size()); }
  // The pointers stay valid only while this object lives and words_ is left unchanged.
  char* const* data() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

class OptionScannerTest : public ::testing::Test {
 protected:
  // Puts the scanner globals back to the values each scan starts from, since they outlast each
  // test.
  void TearDown() override {
    getOptionIndex() = 1;
    getOptionError() = 1;
    getOptionalOption() = -1;
  }
};

TEST_F(OptionScannerTest, ScanTable) {
  // Rules shown by the rows: an error keeps the previous argument, and a missing argument still
  // moves the index past the option. A word other than "-" followed by exactly one character, or
  // "-:", ends the scan with "Invalid option" on every further call, and the index stays on that
  // word. An option byte above 127 comes back as its unsigned value.
  const ScanCase cases[] = {
      {"option with argument, then flag",
       "p:a",
       {"prog", "-p", "8080", "-a"},
       1,
       {{'p', "8080", 3}, {'a', nullptr, 4}, {kEnd, nullptr, 4}},
       "",
       -1},
      {"program name only", "p:a", {"prog"}, 1, {{kEnd, kUnchecked, 1}}, "", -1},
      {"unrecognized option, scan goes on",
       "p:a",
       {"prog", "-x", "-a"},
       1,
       {{kError, kUnchecked, 2}, {'a', nullptr, 3}, {kEnd, nullptr, 3}},
       "Unrecognized option: -x\n",
       'x'},
      {"unrecognized option silenced",
       "p:a",
       {"prog", "-x", "-a"},
       0,
       {{kError, kUnchecked, 2}, {'a', nullptr, 3}},
       "",
       'x'},
      {"missing argument moves past the end",
       "p:a",
       {"prog", "-a", "-p"},
       1,
       {{'a', nullptr, 2}, {kError, nullptr, 3}, {kEnd, nullptr, 3}},
       "Option requires an argument. (-p)\n",
       'p'},
      {"missing argument silenced",
       "p:a",
       {"prog", "-p"},
       0,
       {{kError, kUnchecked, 2}, {kEnd, kUnchecked, 2}},
       "",
       'p'},
      {"an option word is taken as the argument",
       "p:a",
       {"prog", "-p", "-a"},
       1,
       {{'p', "-a", 3}, {kEnd, "-a", 3}},
       "",
       -1},
      {"errors keep the previous argument",
       "p:a",
       {"prog", "-p", "80", "-x", "-p"},
       1,
       {{'p', "80", 3}, {kError, "80", 4}, {kError, "80", 5}, {kEnd, "80", 5}},
       "Unrecognized option: -x\nOption requires an argument. (-p)\n",
       'p'},
      {"positional word ends the scan even when silenced",
       "p:a",
       {"prog", "-a", "photo.jpg", "-p", "1"},
       0,
       {{'a', nullptr, 2}, {kEnd, nullptr, 2}, {kEnd, nullptr, 2}},
       "Invalid option: photo.jpg\nInvalid option: photo.jpg\n",
       -1},
      {"lone dash", "p:a", {"prog", "-"}, 1, {{kEnd, kUnchecked, 1}}, "Invalid option: -\n", -1},
      {"double dash",
       "p:a",
       {"prog", "--"},
       1,
       {{kEnd, kUnchecked, 1}},
       "Invalid option: --\n",
       -1},
      {"grouped letters",
       "p:a",
       {"prog", "-ap"},
       1,
       {{kEnd, kUnchecked, 1}},
       "Invalid option: -ap\n",
       -1},
      {"colon is never an option",
       "p:a:",
       {"prog", "-:"},
       1,
       {{kEnd, kUnchecked, 1}},
       "Invalid option: -:\n",
       -1},
      {"empty word", "p:a", {"prog", ""}, 1, {{kEnd, kUnchecked, 1}}, "Invalid option: \n", -1},
      {"empty option string",
       "",
       {"prog", "-a"},
       1,
       {{kError, kUnchecked, 2}, {kEnd, kUnchecked, 2}},
       "Unrecognized option: -a\n",
       'a'},
      {"last letter of the option string takes no argument",
       "p:a",
       {"prog", "-a", "x"},
       1,
       {{'a', nullptr, 2}, {kEnd, nullptr, 2}},
       "Invalid option: x\n",
       -1},
      // A byte above 127 is reported as its unsigned value, never as -1.
      {"non-ASCII option byte",
       "\xE9",
       {"prog", "-\xE9", "-\xFF"},
       1,
       {{0xE9, nullptr, 2}, {kError, nullptr, 3}, {kEnd, nullptr, 3}},
       "Unrecognized option: -\xFF\n",
       0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, because every case scans from index 1 with its own error flag.
    getOptionIndex() = 1;
    getOptionError() = c.errorFlag;
    getOptionalOption() = -1;
    const ArgumentVector words(c.words);
    // Capture covers all steps, so the messages from every call are compared as one text.
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      EXPECT_EQ(getOption(words.count(), words.data(), c.optionString.c_str()), step.result);
      EXPECT_EQ(getOptionIndex(), step.indexAfter);
      // kUnchecked is compared by pointer, so only that constant, not equal text, skips the check.
      if (step.argument == nullptr) {
        EXPECT_EQ(getOptionArgument(), nullptr);
      } else if (step.argument != kUnchecked) {
        ASSERT_NE(getOptionArgument(), nullptr);
        EXPECT_STREQ(getOptionArgument(), step.argument);
      }
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.standardError);
    EXPECT_EQ(getOptionalOption(), c.offendingOption);
  }
}

// The argument is the vector's own word, not a copy: its pointer equals words.data()[2].
TEST_F(OptionScannerTest, ArgumentPointsIntoTheArgumentVector) {
  const ArgumentVector words({"prog", "-p", "8080"});
  getOptionIndex() = 1;
  ASSERT_EQ(getOption(words.count(), words.data(), "p:"), 'p');
  EXPECT_EQ(getOptionArgument(), words.data()[2]);
}

// Setting the index back to 1 is enough to scan the same words again after kEnd.
TEST_F(OptionScannerTest, ResetIndexScansAgain) {
  const ArgumentVector words({"prog", "-a"});
  getOptionIndex() = 1;
  EXPECT_EQ(getOption(words.count(), words.data(), "a"), 'a');
  EXPECT_EQ(getOption(words.count(), words.data(), "a"), kEnd);
  getOptionIndex() = 1;
  EXPECT_EQ(getOption(words.count(), words.data(), "a"), 'a');
}

}  // namespace
}  // namespace qor::independent
