/*
 * Serves canned HTTP answers to tests. The listener's thread passes each accepted socket to
 * handleConnection, which reads the request head, records it, asks the handler for a Response and
 * writes that out. The recorded requests are shared between the server thread and the test, so
 * both sides lock mutex_.
 */
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LoopbackListener.hpp"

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
    listener_.start([this](int fd) { handleConnection(fd); });
  }

  ~LoopbackHttpServer() { listener_.stop(); }

  LoopbackHttpServer(LoopbackHttpServer const&) = delete;
  LoopbackHttpServer& operator=(LoopbackHttpServer const&) = delete;

  std::string url(std::string const& target) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + target;
  }

  std::vector<Request> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void handleConnection(int fd) {
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the head. Two silent seconds, a closed connection or
    // stop() ends the connection with no answer. Body bytes that arrive in the same read stay in
    // head.
    while (head.find("\r\n\r\n") == std::string::npos && !listener_.stopping()) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, 2000) <= 0) return;
      ssize_t const n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    Request request;
    request.head = head;
    // For "GET /a?b HTTP/1.1" the spaces are at 3 and 8, so the target is "/a?b".
    std::size_t const firstSpace = head.find(' ');
    std::size_t const secondSpace = head.find(' ', firstSpace + 1);
    request.target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    Response const response = handler_(request);

    // The reason phrase is always "X"; only the status code is meant to matter to clients.
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " X\r\n";
    for (auto const& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    // Without a Content-Length the body ends only when the connection closes after the last piece.
    if (response.sendContentLength) {
      out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    if (!sendAll(fd, out)) return;
    // For a 10-byte body with pieceSize 4 the pieces are 4, 4 and 2 bytes, with pieceDelay slept
    // before the second and third; stop() cuts the sending short.
    std::size_t const piece = response.pieceSize == 0 ? response.body.size() : response.pieceSize;
    for (std::size_t offset = 0; offset < response.body.size() && !listener_.stopping();
         offset += piece) {
      if (offset > 0) std::this_thread::sleep_for(response.pieceDelay);
      if (!sendAll(fd, response.body.substr(offset, piece))) return;
    }
  }

  static bool sendAll(int fd, std::string const& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
      // MSG_NOSIGNAL makes a send to a client that already hung up fail instead of raising
      // SIGPIPE.
      ssize_t const n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  Handler handler_;
  mutable std::mutex mutex_;
  std::vector<Request> requests_;
  // Declared last, so it is constructed after handler_ and requests_, which its thread uses.
  LoopbackListener listener_;
};

}  // namespace qor::tessiv::engine::image_loading_test
