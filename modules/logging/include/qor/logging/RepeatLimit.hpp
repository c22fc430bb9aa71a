#pragma once

// A limit on log lines whose number someone outside the process decides (one
// per refused connection, per malformed request): a few lines of one kind get
// through per window and the rest are held back, so that a flood cannot
// rotate every useful line out of the log files within seconds. The lines
// that get through keep their text; how many were held back before one of
// them is written on a line of its own just before it.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "qor/logging/LogMsgType.hpp"

namespace qor::logging {

class RepeatLimit {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::uint32_t kLinesPerWindow = 5;
  static constexpr Clock::duration kWindow = std::chrono::seconds(10);

  explicit RepeatLimit(std::uint32_t linesPerWindow = kLinesPerWindow,
                       Clock::duration window = kWindow)
      : linesPerWindow_(linesPerWindow), window_(window) {}
  RepeatLimit(RepeatLimit const&) = delete;
  RepeatLimit& operator=(RepeatLimit const&) = delete;

  // Whether a line may be written at `now`: true for the first
  // linesPerWindow lines of each window (a window starts with the first line
  // after the previous one ended). `heldBack` receives how many lines were
  // refused since the last one admitted, 0 when refused. May be called from
  // several threads.
  bool admit(std::uint64_t& heldBack, Clock::time_point now = Clock::now());

 private:
  std::mutex mutex_;
  std::uint32_t const linesPerWindow_;
  Clock::duration const window_;
  bool started_ = false;
  Clock::time_point windowStart_{};
  std::uint32_t written_ = 0;
  std::uint64_t held_ = 0;
};

// "<count> similar lines held back", the line written before the next
// admitted one.
std::string heldBackLine(std::uint64_t count);

// log() of `text` when `limit` admits it, after a heldBackLine() with the
// same key, indent and type when lines were held back. Returns false when
// the line is held back or when log() returns false; never throws an
// exception derived from std::exception.
bool log(RepeatLimit& limit, const std::string& text, const std::string& key, std::uint32_t indent,
         LogMsgType type);

}  // namespace qor::logging
