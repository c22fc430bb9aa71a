#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "qor/logging/Logging.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::logging::testing {

namespace fs = std::filesystem;

inline constexpr std::string_view kErrorTag = "[ ### ERROR ### ]";

inline std::string regexEscape(std::string_view text) {
  static const std::string special = R"(\^$.|?*+()[]{}-)";
  std::string escaped;
  for (char c : text) {
    if (special.find(c) != std::string::npos) {
      escaped.push_back('\\');
    }
    escaped.push_back(c);
  }
  return escaped;
}

// A whole log line without its "\n": local time to the second, ":" and three
// digits of milliseconds, then " - <tag> - ", the indent and the text.
inline std::regex lineRegex(std::string_view tag, std::uint32_t indent, std::string_view text) {
  return std::regex(R"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3} - )" + regexEscape(tag) + " - " +
                    std::string(4 * indent, ' ') + regexEscape(text) + "$");
}

inline std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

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

inline void writeFile(const fs::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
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
