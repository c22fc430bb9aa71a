#pragma once

// A limit on log lines whose number someone outside the process decides (one
// per refused connection, per malformed request): a few lines of one kind get
// through per window and the rest of that kind are held back, so that a flood
// cannot rotate every useful line out of the log files within seconds, while
// the first lines of every other kind still reach the log. The lines that get
// through keep their text; how many of their kind were held back before one
// of them is written on a line of its own just before it.
//
// The kind of a line is its text without its values (lineKind): lines that
// differ only in numbers or in a quoted name are one kind, so a client cannot
// make a new kind by changing a value.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "qor/logging/LogMsgType.hpp"

namespace qor::logging {

class RepeatLimit {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::uint32_t kLinesPerWindow = 5;
  static constexpr Clock::duration kWindow = std::chrono::seconds(10);
  // Kinds counted each on their own at one time. A kind whose window ended
  // with nothing held back makes room for a new one; while all are in use, a
  // line of any further kind shares one count with the other such lines, so
  // that neither memory nor the lines written grow with the kinds a client
  // can think of.
  static constexpr std::size_t kKinds = 32;

  explicit RepeatLimit(std::uint32_t linesPerWindow = kLinesPerWindow,
                       Clock::duration window = kWindow)
      : linesPerWindow_(linesPerWindow), window_(window) {}
  RepeatLimit(RepeatLimit const&) = delete;
  RepeatLimit& operator=(RepeatLimit const&) = delete;

  // Whether a line of `kind` may be written at `now`: true for the first
  // linesPerWindow lines of its kind in each of the kind's windows (a window
  // starts with the first line of the kind after its previous window ended).
  // `heldBack` receives how many lines of the kind were refused since the
  // last one admitted, 0 when refused. May be called from several threads.
  bool admit(std::string_view kind, std::uint64_t& heldBack, Clock::time_point now = Clock::now());

 private:
  struct Window {
    bool started = false;
    Clock::time_point start{};
    std::uint32_t written = 0;
    std::uint64_t held = 0;
  };
  // The window of `kind`, made when there is room; else the shared one.
  Window& windowOf(std::string_view kind, Clock::time_point now);
  bool admitTo(Window& window, std::uint64_t& heldBack, Clock::time_point now);
  bool hasEnded(Window const& window, Clock::time_point now) const;

  std::mutex mutex_;
  std::uint32_t const linesPerWindow_;
  Clock::duration const window_;
  std::map<std::string, Window, std::less<>> kinds_;
  Window others_;
};

// The kind of a log line: `text` with every run of digits replaced by "#" and
// every part in double quotes (an unclosed one to the end) by "\"\"", cut
// after 256 characters.
std::string lineKind(std::string_view text);

// "<count> similar lines held back", the line written before the next
// admitted one of the same kind.
std::string heldBackLine(std::uint64_t count);

// log() of `text` when `limit` admits a line of its kind, after a
// heldBackLine() with the same key, indent and type when lines of that kind
// were held back. Returns false when the line is held back or when log()
// returns false; never throws an exception derived from std::exception.
bool log(RepeatLimit& limit, const std::string& text, const std::string& key, std::uint32_t indent,
         LogMsgType type);

}  // namespace qor::logging
