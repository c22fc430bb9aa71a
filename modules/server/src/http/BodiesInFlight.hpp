#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

namespace qor::lrplugin::http {

// The bytes that the request bodies being read hold, against two ceilings:
// all bodies together stay within `limit`, and a large body only within
// `limit` less `smallShare`, which is left to small bodies (those declared,
// or without a declared length read so far, at most `smallBody` long): slow
// uploads of large bodies cannot keep out control requests such as
// GetStatus. A body of at most `uncountedBody` bytes is not counted at all,
// so that slow small uploads cannot keep those out either, once they have
// filled the small share too; such bodies together hold at most the
// connection limit times that size, less than the connections' headers may
// hold anyway. Thread-safe.
class BodiesInFlight {
 public:
  BodiesInFlight(std::uint64_t limit, std::uint64_t smallShare, std::uint64_t smallBody,
                 std::uint64_t uncountedBody)
      : limit_(limit),
        largeLimit_(limit - std::min(limit, smallShare)),
        smallBody_(smallBody),
        uncountedBody_(uncountedBody) {}

  // Whether a body `length` long takes from the bodies in flight.
  bool counts(std::uint64_t length) const { return length > uncountedBody_; }

  // Takes `bytes` more for a body `length` long; false, taking nothing,
  // when that would pass the body's ceiling.
  bool take(std::uint64_t bytes, std::uint64_t length) {
    std::uint64_t const ceiling = length <= smallBody_ ? limit_ : largeLimit_;
    std::uint64_t held = held_.load();
    do {
      if (bytes > ceiling || held > ceiling - bytes) return false;
    } while (!held_.compare_exchange_weak(held, held + bytes));
    return true;
  }
  void giveBack(std::uint64_t bytes) { held_.fetch_sub(bytes); }

 private:
  std::atomic<std::uint64_t> held_{0};
  std::uint64_t limit_;
  std::uint64_t largeLimit_;
  std::uint64_t smallBody_;
  std::uint64_t uncountedBody_;
};

// One connection's part of the bodies in flight: grows with its body's
// bytes, given back whole by the connection when its exchange ends.
struct BodyShare {
  BodiesInFlight* all = nullptr;
  std::uint64_t held = 0;
  // Read while the body was short enough not to count: a body without a
  // declared length that grows past that takes them with its next bytes.
  std::uint64_t uncounted = 0;

  bool take(std::uint64_t bytes, std::uint64_t length) {
    if (!all->counts(length)) {
      uncounted += bytes;
      return true;
    }
    if (!all->take(uncounted + bytes, length)) return false;
    held += std::exchange(uncounted, 0) + bytes;
    return true;
  }
  void giveBack() {
    uncounted = 0;
    if (all != nullptr) all->giveBack(std::exchange(held, 0));
  }
};

}  // namespace qor::lrplugin::http
