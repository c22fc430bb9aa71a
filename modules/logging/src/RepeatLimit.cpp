/*
 * Holds back floods of similar log lines. The free log() reduces a text to its kind with lineKind,
 * asks admit(), and writes a held-back count line before the admitted text. admit() runs windowOf
 * and admitTo under one mutex, which guards the per-kind map and the shared overflow window.
 */
#include "qor/logging/RepeatLimit.hpp"

#include <exception>

#include "LogTexts.hpp"
#include "qor/logging/Logging.hpp"

namespace qor::logging {

namespace {

// Longer lines are told apart by their beginning: a kind's key stays small
// whatever a caller appends.
constexpr std::size_t kKindLength = 256;

bool _isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool RepeatLimit::admit(std::string_view kind, std::uint64_t& heldBack, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Lookup and counting share one lock, so two threads cannot both take the last free line of one
  // window.
  return admitTo(windowOf(kind, now), heldBack, now);
}

RepeatLimit::Window& RepeatLimit::windowOf(std::string_view kind, Clock::time_point now) {
  if (auto const found = kinds_.find(kind); found != kinds_.end()) return found->second;
  // Only a full map is purged, so an ended window is otherwise kept and restarted by admitTo.
  if (kinds_.size() >= kKinds) {
    // A kind with held-back lines keeps its count until its next line says
    // how many there were.
    std::erase_if(kinds_, [&](auto const& entry) {
      return entry.second.held == 0 && hasEnded(entry.second, now);
    });
  }
  // With all 32 kinds still holding back lines, every new kind counts against the single shared
  // window.
  if (kinds_.size() >= kKinds) return others_;
  return kinds_.emplace(std::string(kind), Window{}).first->second;
}

bool RepeatLimit::hasEnded(Window const& window, Clock::time_point now) const {
  return !window.started || now - window.start >= window_;
}

bool RepeatLimit::admitTo(Window& window, std::uint64_t& heldBack, Clock::time_point now) {
  heldBack = 0;
  // The window restarts on the first line after it ended; written is reset but held is kept, so
  // the next admitted line reports lines refused in earlier windows too.
  if (hasEnded(window, now)) {
    window.started = true;
    window.start = now;
    window.written = 0;
  }
  if (window.written >= linesPerWindow_) {
    ++window.held;
    return false;
  }
  ++window.written;
  heldBack = window.held;
  window.held = 0;
  return true;
}

std::string lineKind(std::string_view text) {
  std::string kind;
  // For example, file "a.jpg" size 1024 becomes file "" size #.
  for (std::size_t i = 0; i < text.size() && kind.size() < kKindLength;) {
    if (_isDigit(text[i])) {
      kind += '#';
      while (i < text.size() && _isDigit(text[i])) ++i;
    } else if (text[i] == '"') {
      kind += "\"\"";
      std::size_t const close = text.find('"', i + 1);
      i = close == std::string_view::npos ? text.size() : close + 1;
    } else {
      kind += text[i++];
    }
  }
  return kind;
}

std::string heldBackLine(std::uint64_t count) { return texts::heldBack(count); }

bool log(RepeatLimit& limit, const std::string& text, const std::string& key, std::uint32_t indent,
         LogMsgType type) {
  try {
    std::uint64_t heldBack = 0;
    if (!limit.admit(lineKind(text), heldBack)) return false;
    // The count line goes to the registry's log() directly, is never limited itself, and its
    // result is ignored; the return value is that of the admitted line.
    if (heldBack != 0) log(heldBackLine(heldBack), key, indent, type);
    return log(text, key, indent, type);
  } catch (std::exception const&) {
    return false;
  }
}

}  // namespace qor::logging
