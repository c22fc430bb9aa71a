#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "qor/logging/Logging.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::logging::testing {

namespace fs = std::filesystem;

inline constexpr std::string_view kErrorTag = "[ ### ERROR ### ]";

// The text of a whole log line (without its "\n") after its prefix: local time
// to the second, ":" and three digits of milliseconds, then " - <tag> - " and
// the indent. Empty when the line does not have that shape.
inline std::optional<std::string> logLineText(std::string_view line, std::string_view tag,
                                              std::uint32_t indent) {
  constexpr std::string_view kTimeShape = "dddd-dd-dd dd:dd:dd:ddd";
  if (line.size() < kTimeShape.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kTimeShape.size(); ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kTimeShape[i] == 'd' ? !digit : line[i] != kTimeShape[i]) {
      return std::nullopt;
    }
  }
  const std::string rest = " - " + std::string(tag) + " - " + std::string(4 * indent, ' ');
  if (line.substr(kTimeShape.size(), rest.size()) != rest) {
    return std::nullopt;
  }
  return std::string(line.substr(kTimeShape.size() + rest.size()));
}

inline bool isLogLine(std::string_view line, std::string_view tag, std::uint32_t indent,
                      std::string_view text) {
  return logLineText(line, tag, indent) == text;
}

using qor::testing::readFile;
using qor::testing::writeFile;

// The lines of `content`; a last line without "\n" is kept too, so a broken
// line shows up as a line that fails to match.
inline std::vector<std::string> splitLines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t end = content.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(content.substr(start));
      break;
    }
    lines.push_back(content.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Every test gets a fresh folder of its own and an empty registry.
class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override { unregisterAllStreams(); }
  // Closes every log file before the folder goes with the fixture.
  void TearDown() override { unregisterAllStreams(); }

  std::string base(const std::string& name = "x") const { return (folder_ / name).string(); }
  fs::path logFile(std::uint32_t index, const std::string& name = "x") const {
    return folder_ / (name + "_" + std::to_string(index) + ".log");
  }

  qor::testing::TempFolder tempFolder_{"qor-logging"};
  const fs::path& folder_ = tempFolder_.path();
};

}  // namespace qor::logging::testing
