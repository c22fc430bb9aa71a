#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>
#include <utility>

namespace qor::tessiv::engine::image_loading_test {

// A listening TCP socket on 127.0.0.1 with an ephemeral port. Once started it
// accepts one connection at a time on a background thread, hands the socket
// to the connection handler and closes it afterwards. Servers call stop()
// before releasing anything the handler uses.
class LoopbackListener {
 public:
  using ConnectionHandler = std::function<void(int fd)>;

  LoopbackListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(fd_);
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
  }

  ~LoopbackListener() {
    stop();
    ::close(fd_);
  }

  LoopbackListener(LoopbackListener const&) = delete;
  LoopbackListener& operator=(LoopbackListener const&) = delete;

  unsigned short port() const { return port_; }

  // True once stop() was called; long-running handlers give up then.
  bool stopping() const { return stop_; }

  void start(ConnectionHandler handler) {
    handler_ = std::move(handler);
    thread_ = std::thread([this] { serve(); });
  }

  // Ends the accepting thread and waits for it; safe to call more than once.
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      int const fd = ::accept(fd_, nullptr, nullptr);
      if (fd < 0) continue;
      handler_(fd);
      ::close(fd);
    }
  }

  int fd_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stop_{false};
  ConnectionHandler handler_;
  std::thread thread_;
};

}  // namespace qor::tessiv::engine::image_loading_test
