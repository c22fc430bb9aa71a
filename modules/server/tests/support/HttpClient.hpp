#pragma once

// A bare HTTP client for the transport's tests, on POSIX sockets: sends the
// bytes it is given to 127.0.0.1 and reads until the server closes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qor::lrplugin::testing {

// A connection to 127.0.0.1:port, closed with the object.
class Connection {
 public:
  explicit Connection(std::uint16_t port, int receiveTimeoutSeconds = 20) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    timeval timeout{receiveTimeoutSeconds, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      ::close(fd_);
      throw std::runtime_error("connect failed");
    }
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(Connection const&) = delete;
  Connection& operator=(Connection const&) = delete;

  // False when the server closed its side or reset the connection.
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t const sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Everything until the server closes (or the receive time-out).
  std::string receiveAll() {
    std::string received;
    char buffer[65536];
    for (;;) {
      ssize_t const got = ::recv(fd_, buffer, sizeof(buffer), 0);
      if (got <= 0) break;
      received.append(buffer, static_cast<std::size_t>(got));
    }
    return received;
  }

  // Closes with a reset instead of an orderly end.
  void reset() {
    linger hard{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A port of 127.0.0.1 that was free a moment ago.
inline std::uint16_t freePort() {
  int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// An answer taken apart: status, header lines in order ("name: value") and
// body. Status 0 when nothing came.
struct Reply {
  int status = 0;
  std::vector<std::string> headers;
  std::string body;

  static Reply parse(std::string const& raw) {
    Reply reply;
    std::size_t const end = raw.find("\r\n\r\n");
    if (raw.size() < 12 || end == std::string::npos) return reply;
    reply.status = std::stoi(raw.substr(9, 3));
    std::size_t line = raw.find("\r\n") + 2;
    while (line < end) {
      std::size_t const next = raw.find("\r\n", line);
      reply.headers.push_back(raw.substr(line, next - line));
      line = next + 2;
    }
    reply.body = raw.substr(end + 4);
    return reply;
  }
};

// A whole request with the given method, Host and body and a Content-Length.
inline std::string request(std::string const& method, std::string const& host,
                           std::string const& body, std::string const& extraHeaders = "") {
  std::string text = method + " / HTTP/1.1\r\n";
  if (!host.empty()) text += "Host: " + host + "\r\n";
  text += extraHeaders;
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return text;
}

// Sends one request on a new connection and reads the answer.
inline Reply roundTrip(std::uint16_t port, std::string const& raw) {
  Connection connection(port);
  connection.send(raw);
  return Reply::parse(connection.receiveAll());
}

inline Reply post(std::uint16_t port, std::string const& body) {
  return roundTrip(port, request("POST", "127.0.0.1:" + std::to_string(port), body));
}

}  // namespace qor::lrplugin::testing
