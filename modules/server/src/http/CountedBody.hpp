#pragma once

// Included by HTTPServer.cpp only, the one unit that sees Boost.Asio and
// Boost.Beast.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffer_traits.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

namespace qor::lrplugin::http {

// The bytes that the request bodies being read hold, against two ceilings:
// all bodies together stay within `limit`, and a large body only within
// `limit` less `smallShare`, which is left to small bodies (those declared,
// or without a declared length read so far, at most `smallBody` long): slow
// uploads of large bodies cannot keep out control requests such as
// GetStatus. Thread-safe.
class BodiesInFlight {
 public:
  BodiesInFlight(std::uint64_t limit, std::uint64_t smallShare, std::uint64_t smallBody)
      : limit_(limit), largeLimit_(limit - std::min(limit, smallShare)), smallBody_(smallBody) {}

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
};

// One connection's part of the bodies in flight: grows with its body's
// bytes, given back whole by the connection when its exchange ends.
struct BodyShare {
  BodiesInFlight* all = nullptr;
  std::uint64_t held = 0;

  bool take(std::uint64_t bytes, std::uint64_t length) {
    if (!all->take(bytes, length)) return false;
    held += bytes;
    return true;
  }
  void giveBack() {
    if (all != nullptr) all->giveBack(std::exchange(held, 0));
  }
};

// A request body in one string, counted against the bodies in flight as its
// bytes arrive: a body declared large counts only what its client has sent.
// The declared length is reserved at once, as address space that the system
// backs only as the bytes are written, so the body is never copied to grow;
// one without a declared length grows as a string does. A read whose bytes
// would pass the body's ceiling fails with noRoom().
struct CountedBody {
  static boost::beast::error_code noRoom() {
    return boost::beast::error_code(ENOBUFS, boost::beast::generic_category());
  }

  struct value_type {
    std::string text;
    // Set before the body is read; none: the body is not counted.
    BodyShare* share = nullptr;
  };

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(boost::beast::http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

    void init(boost::optional<std::uint64_t> const& length, boost::beast::error_code& error) {
      error = {};
      declared_ = length;
      if (!length) return;
      if (*length > body_.text.max_size()) {
        error = boost::beast::http::error::buffer_overflow;
        return;
      }
      body_.text.reserve(static_cast<std::size_t>(*length));
    }

    template <class Buffers>
    std::size_t put(Buffers const& buffers, boost::beast::error_code& error) {
      error = {};
      std::size_t const bytes = boost::beast::buffer_bytes(buffers);
      std::uint64_t const length = declared_.value_or(body_.text.size() + bytes);
      if (body_.share != nullptr && !body_.share->take(bytes, length)) {
        error = noRoom();
        return 0;
      }
      for (auto it = boost::asio::buffer_sequence_begin(buffers);
           it != boost::asio::buffer_sequence_end(buffers); ++it) {
        boost::asio::const_buffer const buffer(*it);
        body_.text.append(static_cast<char const*>(buffer.data()), buffer.size());
      }
      return bytes;
    }

    void finish(boost::beast::error_code& error) { error = {}; }

   private:
    value_type& body_;
    boost::optional<std::uint64_t> declared_;
  };
};

}  // namespace qor::lrplugin::http
