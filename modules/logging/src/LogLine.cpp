/*
 * Builds the text of one log line and the names of the numbered log files, taking every fixed
 * piece from LogTexts.hpp. formatLogLine stamps the current local time to the millisecond, then
 * adds the tag from logMsgTypeTag, the indent and the text; createLogFileName joins base name,
 * index and extension. Neither function keeps any state between calls.
 */
#include "LogLine.hpp"

#include <chrono>
#include <ctime>
#include <stdexcept>

#include "LogTexts.hpp"

namespace qor::logging {

std::string_view logMsgTypeTag(LogMsgType type) noexcept {
  switch (type) {
    case LogMsgType::Error:
      return texts::kTagError;
    case LogMsgType::Status:
      return texts::kTagStatus;
    case LogMsgType::Info:
      return texts::kTagInfo;
    case LogMsgType::Debug:
      return texts::kTagDebug;
  }
  // Reached for any value that is not exactly one of the four enumerators, such as 3 (Error and
  // Status together) or 16, which therefore get an empty tag.
  return texts::kTagOther;
}

std::string formatLogLine(std::string_view text, std::uint32_t indent, LogMsgType type) {
  // Seconds and milliseconds come from one reading of the clock, so a line
  // written across a second boundary cannot show a time a second too early.
  const auto now = std::chrono::system_clock::now();
  const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
  // The remainder after flooring to whole seconds is always 0 to 999; a clock reading of
  // 12:00:05.0427 gives 42.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - seconds).count();
  const std::time_t calendarTime = std::chrono::system_clock::to_time_t(seconds);

  std::tm local{};
  // localtime_r fills the caller's own std::tm, so writers on different entries never share one
  // static result buffer.
  if (localtime_r(&calendarTime, &local) == nullptr) {
    throw std::runtime_error(std::string(texts::kLocalTimeFailed));
  }
  char stamp[64];
  const std::size_t stampLength =
      std::strftime(stamp, sizeof stamp, texts::kTimeFormat.data(), &local);

  // Always three digits with leading zeros: 42 gives ":042", since 42 / 100 is 0, 42 / 10 % 10 is
  // 4 and 42 % 10 is 2.
  const char milliDigits[] = {':', static_cast<char>('0' + millis / 100),
                              static_cast<char>('0' + millis / 10 % 10),
                              static_cast<char>('0' + millis % 10)};
  const std::string_view tag = logMsgTypeTag(type);

  std::string line;
  // Reserves the exact final length, the trailing 1 being the newline, so the appends below never
  // reallocate.
  line.reserve(stampLength + sizeof milliDigits + 2 * texts::kSeparator.size() + tag.size() +
               std::size_t{indent} * texts::kIndentLevel.size() + text.size() + 1);
  line.append(stamp, stampLength);
  line.append(milliDigits, sizeof milliDigits);
  line.append(texts::kSeparator);
  line.append(tag);
  line.append(texts::kSeparator);
  for (std::uint32_t level = 0; level < indent; ++level) {
    line.append(texts::kIndentLevel);
  }
  line.append(text);
  line.push_back('\n');
  return line;
}

std::string createLogFileName(const std::string& baseName, std::uint32_t index) {
  std::string name = baseName;
  name.append(texts::kFileIndexSeparator);
  name.append(std::to_string(index));
  name.append(texts::kFileExtension);
  return name;
}

}  // namespace qor::logging
