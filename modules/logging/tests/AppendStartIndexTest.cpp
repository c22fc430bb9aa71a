/*
 * Table tests of which file registerOfstream continues in append mode, judged by where the first
 * logged line lands. Each case writes log files with a given fill and back-dated write time,
 * registers with a 64-byte limit, logs one line, and compares every file with its earlier content.
 * A last test puts a folder where a log file is expected and expects the registration to throw.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "LoggingTestSupport.hpp"

namespace qor::logging::testing {
namespace {

// Small, so a full file takes only three earlier lines.
constexpr std::uint32_t kSizeLimit = 64;

enum class Fill { Missing, Room, Full };

struct ExistingFile {
  Fill fill;
  // A larger number means an older file; the newer-or-older checks of the append choice compare
  // these times.
  int minutesAgo;  // last-write time
};

struct StartCase {
  const char* name;
  bool append;
  std::uint32_t fileCount;
  std::vector<ExistingFile> files;  // by index
  // A full start file rotates before writing, so this is the index after the continued one.
  std::uint32_t receivingIndex;     // file that receives the first line
  bool continued;                   // its earlier content is kept before the line
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// For index 0 the line is 23 bytes: a Room file keeps one line, below 64, while a Full file
// repeats it to 69 bytes, reaching the limit.
std::string contentFor(Fill fill, std::uint32_t index) {
  const std::string line = "earlier line of file " + std::to_string(index) + "\n";
  std::string content = line;
  if (fill == Fill::Full) {
    while (content.size() < kSizeLimit) {
      content += line;
    }
  }
  return content;
}

class AppendStartIndexTest : public LoggingTest, public ::testing::WithParamInterface<StartCase> {};

// Which file a registration continues, seen through the file that receives
// the first line: a start file with room takes the line; a full start file
// rotates first, so the line goes to the file after it, truncated.
TEST_P(AppendStartIndexTest, FirstLineLandsInTheExpectedFile) {
  const StartCase& c = GetParam();
  const auto now = fs::file_time_type::clock::now();
  std::vector<std::optional<std::string>> before;
  for (std::uint32_t index = 0; index < c.files.size(); ++index) {
    const ExistingFile& file = c.files[index];
    if (file.fill == Fill::Missing) {
      before.emplace_back();
      continue;
    }
    before.emplace_back(contentFor(file.fill, index));
    writeFile(logFile(index), *before.back());
    // Set after writing, because writing the file stamps it with the current time.
    fs::last_write_time(logFile(index), now - std::chrono::minutes(file.minutesAgo));
  }
  // Two more missing slots, so the checks also catch files created beyond the table, such as index
  // 2 in a two-file case.
  before.resize(c.files.size() + 2);

  // Mask 15 accepts all four message types.
  ASSERT_TRUE(registerOfstream("key", base(), c.append, kSizeLimit, c.fileCount, 15));
  ASSERT_TRUE(log("new line", "key", 0, LogMsgType::Info));

  for (std::uint32_t index = 0; index < before.size(); ++index) {
    if (index != c.receivingIndex) {
      if (before[index]) {
        EXPECT_EQ(readFile(logFile(index)), *before[index]) << "file " << index << " changed";
      } else {
        EXPECT_FALSE(fs::exists(logFile(index))) << "file " << index << " created";
      }
      continue;
    }
    std::string content = readFile(logFile(index));
    // A continued file must still begin with its earlier content; only that prefix is stripped
    // before counting lines.
    if (c.continued) {
      ASSERT_TRUE(before[index].has_value());
      ASSERT_EQ(content.substr(0, before[index]->size()), *before[index]);
      content.erase(0, before[index]->size());
    }
    const auto lines = splitLines(content);
    ASSERT_EQ(lines.size(), 1u) << "file " << index << ": " << content;
    EXPECT_TRUE(isLogLine(lines[0], "[INFO]", 0, "new line")) << lines[0];
  }
}

// EachNewerContinuesLastThenWrapsToZero: all full and each newer, so index 2 is continued and
// rotation writes (2 + 1) % 3 = 0. SingleFullFileIsTruncated: count 1 makes the next index 1 % 1 =
// 0, so the file rotates onto itself. UnlimitedCountIgnoresTimes: no write times are compared, and
// missing index 2 is the first with room.
const Fill M = Fill::Missing, R = Fill::Room, F = Fill::Full;

INSTANTIATE_TEST_SUITE_P(
    Table, AppendStartIndexTest,
    ::testing::Values(
        StartCase{"NoFilesStartsAtZero", true, 3, {}, 0, false},
        StartCase{"RoomInFirstFile", true, 3, {{R, 10}}, 0, true},
        StartCase{"FirstFullSecondMissing", true, 3, {{F, 30}, {M, 0}}, 1, false},
        StartCase{"FirstFullSecondHasRoom", true, 3, {{F, 30}, {R, 20}}, 1, true},
        StartCase{
            "SecondNewerThirdOlderContinuesSecond", true, 3, {{F, 30}, {F, 10}, {F, 50}}, 2, false},
        StartCase{"EachNewerContinuesLastThenWrapsToZero",
                  true,
                  3,
                  {{F, 30}, {F, 20}, {F, 10}},
                  0,
                  false},
        StartCase{"SecondOlderContinuesFirst", true, 3, {{F, 10}, {F, 30}}, 1, false},
        StartCase{"RoomAfterOlderFullFileIsTaken", true, 3, {{F, 10}, {R, 30}}, 1, true},
        StartCase{"SingleFullFileIsTruncated", true, 1, {{F, 10}}, 0, false},
        StartCase{"UnlimitedCountIgnoresTimes", true, 0, {{F, 10}, {F, 30}}, 2, false},
        StartCase{
            "UnlimitedCountContinuesFileWithRoom", true, 0, {{F, 10}, {R, 30}, {F, 5}}, 1, true},
        StartCase{"AppendFalseTruncatesFirstFile", false, 3, {{R, 10}, {R, 5}}, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder where a log file is expected cannot be examined: the file-system
// error reaches the caller and nothing is registered.
TEST_F(LoggingTest, FolderInPlaceOfLogFileThrows) {
  // exists() is true for the folder, so file_size() on it throws before the key is created; log()
  // then finds no key.
  fs::create_directories(logFile(0));
  EXPECT_THROW(registerOfstream("key", base(), true, kSizeLimit, 3, 15), fs::filesystem_error);
  EXPECT_FALSE(log("nothing", "key", 0, LogMsgType::Info));
}

}  // namespace
}  // namespace qor::logging::testing
