/*
 * Test HTTP server that records each request and answers it with a Response from a caller-supplied
 * handler. The constructor binds a loopback socket to a port the kernel picks and then starts a
 * thread running serve. That thread polls the listening socket, accepts a connection, reads its
 * head, records the request under mutex_ and writes the handler's answer before it accepts again.
 * Tests build addresses with url and read the recorded requests with requests from their own
 * thread. The destructor sets stop_, which the loops check between waits and body pieces, and then
 * joins.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qor::tessiv::engine::image_loading_test {

// A tiny HTTP/1.1 server on 127.0.0.1 with an ephemeral port, serving one
// connection at a time from a background thread. Every answer closes the
// connection. Bodies can be sent in timed pieces to imitate a slow server.
class LoopbackHttpServer {
 public:
  struct Request {
    std::string target;  // the path and query of the request line
    std::string head;    // the whole request head, header lines included
  };
  struct Response {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool sendContentLength = true;
    std::size_t pieceSize = 0;  // 0: the whole body at once
    std::chrono::milliseconds pieceDelay{0};
  };
  using Handler = std::function<Response(Request const&)>;

  explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, and getsockname reads it back for port_.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listenFd_);
      throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // The thread starts last, after port_ is set and the socket listens.
    thread_ = std::thread([this] { serve(); });
  }

  ~LoopbackHttpServer() {
    stop_ = true;
    // Joining before closing keeps serve from polling a closed descriptor.
    thread_.join();
    ::close(listenFd_);
  }

  LoopbackHttpServer(LoopbackHttpServer const&) = delete;
  LoopbackHttpServer& operator=(LoopbackHttpServer const&) = delete;

  std::string url(std::string const& target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + target;
  }

  std::vector<Request> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void serve() {
    while (!stop_) {
      pollfd entry{listenFd_, POLLIN, 0};
      // The 50 ms timeout bounds how long serve takes to notice stop_ while idle.
      if (::poll(&entry, 1, 50) <= 0) continue;
      int const fd = ::accept(listenFd_, nullptr, nullptr);
      if (fd < 0) continue;
      handleConnection(fd);
      ::close(fd);
    }
  }

  void handleConnection(int fd) {
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head. Body bytes that arrive in the same recv stay
    // in head. A peer that sends nothing for 2 s is dropped.
    while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, 2000) <= 0) return;
      ssize_t const n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    Request request;
    request.head = head;
    std::size_t const firstSpace = head.find(' ');
    std::size_t const secondSpace = head.find(' ', firstSpace + 1);
    // The target is the text between the first two spaces, e.g. "GET /a.jpg HTTP/1.1" gives
    // "/a.jpg".
    request.target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    // The handler runs without holding mutex_.
    Response const response = handler_(request);

    // The reason phrase is always "X", whatever the status.
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " X\r\n";
    for (auto const& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    if (response.sendContentLength) {
      out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    if (!sendAll(fd, out)) return;
    // A pieceSize of 0 sends the whole body at once. For example, a 10-byte body with pieceSize 4
    // goes out as 4, 4 and 2 bytes, with pieceDelay before the second and third pieces.
    std::size_t const piece = response.pieceSize == 0 ? response.body.size() : response.pieceSize;
    for (std::size_t offset = 0; offset < response.body.size() && !stop_; offset += piece) {
      if (offset > 0) std::this_thread::sleep_for(response.pieceDelay);
      if (!sendAll(fd, response.body.substr(offset, piece))) return;
    }
  }

  static bool sendAll(int fd, std::string const& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. The send fails instead, and the
      // rest of the answer is dropped.
      ssize_t const n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  Handler handler_;
  int listenFd_ = -1;
  unsigned short port_ = 0;
  // Atomic because the destructor writes it from another thread while serve reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
};

}  // namespace qor::tessiv::engine::image_loading_test
