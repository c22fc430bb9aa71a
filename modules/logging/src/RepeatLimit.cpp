#include "qor/logging/RepeatLimit.hpp"

#include <exception>

#include "LogTexts.hpp"
#include "qor/logging/Logging.hpp"

namespace qor::logging {

bool RepeatLimit::admit(std::uint64_t& heldBack, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  heldBack = 0;
  if (!started_ || now - windowStart_ >= window_) {
    started_ = true;
    windowStart_ = now;
    written_ = 0;
  }
  if (written_ >= linesPerWindow_) {
    ++held_;
    return false;
  }
  ++written_;
  heldBack = held_;
  held_ = 0;
  return true;
}

std::string heldBackLine(std::uint64_t count) { return texts::heldBack(count); }

bool log(RepeatLimit& limit, const std::string& text, const std::string& key, std::uint32_t indent,
         LogMsgType type) {
  try {
    std::uint64_t heldBack = 0;
    if (!limit.admit(heldBack)) return false;
    if (heldBack != 0) log(heldBackLine(heldBack), key, indent, type);
    return log(text, key, indent, type);
  } catch (std::exception const&) {
    return false;
  }
}

}  // namespace qor::logging
