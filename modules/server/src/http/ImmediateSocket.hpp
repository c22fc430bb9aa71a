#pragma once

// Included by HTTPServer.cpp only, the one unit that sees Boost.Asio and
// Boost.Beast.

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/error.hpp>

namespace qor::lrplugin::http {

// A connection's socket used without waiting: reads and writes what the
// kernel takes at once and reports would_block where it would have to wait.
// A request is nearly always whole when its connection is accepted and its
// answer fits the socket's buffer: such an exchange then ends within the one
// step of the loop that accepted it, without joining the loop's reactor and
// queue, whose registrations, wake-ups and handlers cost more than the
// exchange itself. What has to wait goes on through the loop, and so does
// a large body or answer beyond its first megabyte: the loop's other
// connections are then served between its parts.
class ImmediateSocket {
 public:
  explicit ImmediateSocket(int descriptor, std::size_t budget = std::size_t{1} << 20)
      : descriptor_(descriptor), budget_(budget) {}

  template <class Buffers>
  std::size_t read_some(Buffers const& buffers, boost::beast::error_code& error) {
    return transfer(buffers, error, /*reading=*/true);
  }
  template <class Buffers>
  std::size_t write_some(Buffers const& buffers, boost::beast::error_code& error) {
    return transfer(buffers, error, /*reading=*/false);
  }
  // The throwing forms, which the stream concepts ask for.
  template <class Buffers>
  std::size_t read_some(Buffers const& buffers) {
    return orThrow([&](boost::beast::error_code& error) { return read_some(buffers, error); });
  }
  template <class Buffers>
  std::size_t write_some(Buffers const& buffers) {
    return orThrow([&](boost::beast::error_code& error) { return write_some(buffers, error); });
  }

 private:
  template <class Buffers>
  std::size_t transfer(Buffers const& buffers, boost::beast::error_code& error, bool reading) {
    error = {};
    std::array<iovec, 16> vectors{};
    std::size_t count = 0;
    std::size_t offered = 0;
    for (auto it = boost::asio::buffer_sequence_begin(buffers);
         it != boost::asio::buffer_sequence_end(buffers) && count < vectors.size() &&
         offered < budget_;
         ++it) {
      boost::asio::const_buffer const buffer(*it);
      std::size_t const size = std::min(buffer.size(), budget_ - offered);
      if (size == 0) continue;
      vectors[count++] = {const_cast<void*>(buffer.data()), size};
      offered += size;
    }
    if (count == 0) {
      if (budget_ == 0) error = boost::asio::error::would_block;
      return 0;
    }
    msghdr message{};
    message.msg_iov = vectors.data();
    message.msg_iovlen = count;
    ssize_t done = 0;
    do {
      done = reading ? ::recvmsg(descriptor_, &message, 0)
                     : ::sendmsg(descriptor_, &message, MSG_NOSIGNAL);
    } while (done < 0 && errno == EINTR);
    if (done > 0) {
      budget_ -= static_cast<std::size_t>(done);
      return static_cast<std::size_t>(done);
    }
    if (done == 0) {
      if (reading) error = boost::asio::error::eof;
      return 0;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      error = boost::asio::error::would_block;
    } else {
      error = boost::beast::error_code(errno, boost::beast::system_category());
    }
    return 0;
  }

  template <class Transfer>
  static std::size_t orThrow(Transfer&& transfer) {
    boost::beast::error_code error;
    std::size_t const done = transfer(error);
    if (error) throw boost::beast::system_error(error);
    return done;
  }

  int descriptor_;
  // The bytes it may still move.
  std::size_t budget_;
};

}  // namespace qor::lrplugin::http
