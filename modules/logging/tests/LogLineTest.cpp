/*
 * Checks the shape of one written log line: which message types an output's mask accepts, the tag
 * each type gets, the local time stamp, the indent and text holding a newline. Each test registers
 * an ostringstream under a key through the LoggingTest fixture, logs to that key and matches the
 * stream's content with isLogLine.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <iomanip>
#include <sstream>

#include "LoggingTestSupport.hpp"

namespace qor::logging::testing {
namespace {

// One row of the table: the output's mask, the raw type value cast to LogMsgType, whether a line
// is expected and the tag it should carry.
struct TypeCase {
  const char* name;
  std::uint32_t mask;
  std::uint32_t type;
  bool written;
  std::string_view tag;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class TypeAndMaskTest : public LoggingTest, public ::testing::WithParamInterface<TypeCase> {};

// The tag of each type, and which outputs accept which types; a type outside
// the four is written with an empty tag wherever the mask shares a bit.
TEST_P(TypeAndMaskTest, WritesTaggedLineOnlyWhenMaskSharesABit) {
  const TypeCase& c = GetParam();
  std::ostringstream out;
  registerOstream("key", out, c.mask);

  // log returns true for a registered key even when the mask refuses the type, so only the
  // stream's content tells the cases apart.
  EXPECT_TRUE(log("message", "key", 0, static_cast<LogMsgType>(c.type)));

  if (!c.written) {
    EXPECT_EQ(out.str(), "");
    return;
  }
  const auto lines = splitLines(out.str());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(isLogLine(lines[0], c.tag, 0, "message")) << lines[0];
  // splitLines also returns an unterminated last line, so only this check proves that the line
  // ends in a newline.
  EXPECT_EQ(out.str().back(), '\n');
}

// Mask 15 holds the type bits 1, 2, 4 and 8, and a line is written when mask and type share a bit:
// type 3 under mask 2 is written untagged, while type 1 under mask 2 and type 16 under mask 15 are
// not.
INSTANTIATE_TEST_SUITE_P(Table, TypeAndMaskTest,
                         ::testing::Values(TypeCase{"Error", 15, 1, true, "[ ### ERROR ### ]"},
                                           TypeCase{"Status", 15, 2, true, "[STATUS]"},
                                           TypeCase{"Info", 15, 4, true, "[INFO]"},
                                           TypeCase{"Debug", 15, 8, true, "[DEBUG]"},
                                           TypeCase{"ErrorOrStatusHasNoTag", 15, 3, true, ""},
                                           TypeCase{"OddTypeSharesOneBit", 2, 3, true, ""},
                                           TypeCase{"OnlyMaskedTypeAccepted", 8, 8, true,
                                                    "[DEBUG]"},
                                           TypeCase{"ErrorRefusedByStatusMask", 2, 1, false, ""},
                                           TypeCase{"UnknownBitRefused", 15, 16, false, ""},
                                           TypeCase{"ZeroMaskRefusesAll", 0, 1, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoggingTest, EmptyTagLeavesTwoSeparatorsSideBySide) {
  std::ostringstream out;
  registerOstream("key", out, 15);
  ASSERT_TRUE(log("odd", "key", 0, static_cast<LogMsgType>(3)));
  // The first 23 characters are the time stamp, and an empty tag leaves " - " followed directly by
  // " - ".
  EXPECT_EQ(out.str().substr(23), " -  - odd\n");
}

// The time stamp is the local time of the call, not UTC or a stale value.
TEST_F(LoggingTest, TimeStampIsLocalTimeOfTheCall) {
  std::ostringstream out;
  registerOstream("key", out, 15);
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(log("now", "key", 0, LogMsgType::Info));
  const std::time_t after = std::time(nullptr);

  const std::string line = out.str();
  ASSERT_GE(line.size(), 23u);
  // Character 19 separates the seconds from the three millisecond digits, which get_time below
  // does not read.
  EXPECT_EQ(line[19], ':');
  std::tm stamp{};
  std::istringstream in(line.substr(0, 19));
  in >> std::get_time(&stamp, "%Y-%m-%d %H:%M:%S");
  ASSERT_FALSE(in.fail()) << line;
  // -1 lets mktime decide whether daylight saving applied, so the stamp is read as local time in
  // either season.
  stamp.tm_isdst = -1;
  const std::time_t logged = std::mktime(&stamp);
  EXPECT_GE(logged, before - 1);
  EXPECT_LE(logged, after + 1);
}

TEST_F(LoggingTest, IndentAddsFourSpacesPerLevelAndKeepsTextAsIs) {
  std::ostringstream out;
  registerOstream("key", out, 15);
  ASSERT_TRUE(log("flat", "key", 0, LogMsgType::Status));
  ASSERT_TRUE(log("deep", "key", 3, LogMsgType::Status));
  ASSERT_TRUE(log("two\nlines", "key", 1, LogMsgType::Status));

  const auto lines = splitLines(out.str());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(isLogLine(lines[0], "[STATUS]", 0, "flat")) << lines[0];
  EXPECT_TRUE(isLogLine(lines[1], "[STATUS]", 3, "deep")) << lines[1];
  // Indent 3 gives 12 spaces between the separator after the tag and the text.
  EXPECT_EQ(lines[1].substr(23), " - [STATUS] -             deep");
  EXPECT_TRUE(isLogLine(lines[2], "[STATUS]", 1, "two")) << lines[2];
  // The embedded newline is written as it is, so the second line carries no prefix and no indent.
  EXPECT_EQ(lines[3], "lines");
}

TEST(LoggingVersion, IsMajorDotBuild) { EXPECT_EQ(getVersion(), "1.8685"); }

}  // namespace
}  // namespace qor::logging::testing
