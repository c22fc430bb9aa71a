#pragma once

// Included by HTTPServer.cpp only, the one unit that sees Boost.Asio and
// Boost.Beast.

#include <cerrno>
#include <cstdint>
#include <string>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffer_traits.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional/optional.hpp>

#include "BodiesInFlight.hpp"

namespace qor::lrplugin::http {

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
