// Round trips of a GetStatus request through the whole server (HTTP
// transport, hex framing, request queue, a control worker, response queue),
// with a handler that answers StatusResponse 0, beside a bare Boost.Beast
// server on the same number of threads that answers the same bytes. Both get
// a new connection per request from the same clients; the runs alternate,
// and the fastest of each is compared.
//
//   server-roundtrip [requests per run, default 4000] [clients, default 4]
//
// Prints requests per second, the ratio server / bare Beast, and the median
// and 99th percentile of one round trip.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "InProcessServer.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/lrplugin/http/HTTPServer.hpp"
#include "qor/lrplugin/http/HttpHandler.hpp"
#include "qor/lrplugin/request_handling/Worker.hpp"
#include "qor/lrplugin/request_handling/responses/StatusResponse.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace qor::lrplugin;

// The GetStatus frame and the StatusResponse 0 frame, as hex bodies.
constexpr char kRequestBody[] = "\\x1e07";
constexpr char kResponseBody[] = "\\x170600";

// ---- the whole server ------------------------------------------------------

class StatusHandler : public request_handling::request_handler::IRequestHandler {
 public:
  std::string getName() const override { return "RequestHandlerGetStatus"; }
  std::uint8_t getRequestType() const override { return 7; }
  int initialize() override { return 0; }
  std::unique_ptr<request_handling::BaseResponse> handleRequest(
      request_handling::BaseRequest const& request) override {
    auto response = std::make_unique<request_handling::StatusResponse>(0);
    response->setRequestId(request.requestId());
    return response;
  }
};

// ---- the transport alone, answering in its callback ------------------------

class TransportOnly {
 public:
  TransportOnly() : server_(0, NUMBER_OF_HTTP_THREADS) {
    listening_ = std::async(std::launch::async, [this] {
      server_.listen([](http::HTTPRequest const&) {
        return http::HTTPResponse(
            200, http::HttpHandler::frameReplyHeaders(),
            http::HTTPResponse::Payload(std::begin(kResponseBody), std::end(kResponseBody) - 1));
      });
    });
  }
  ~TransportOnly() {
    server_.stop();
    listening_.wait();
  }
  std::uint16_t port() const { return server_.port(); }

 private:
  http::HTTPServer server_;
  std::future<void> listening_;
};

// ---- the bare Beast server -------------------------------------------------

class BareSession : public std::enable_shared_from_this<BareSession> {
 public:
  explicit BareSession(tcp::socket socket) : stream_(std::move(socket)) {}
  void start() {
    bhttp::async_read(stream_, buffer_, request_,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        if (!error) self->answer();
                      });
  }

 private:
  void answer() {
    response_.version(request_.version());
    response_.keep_alive(false);
    response_.result(bhttp::status::ok);
    response_.set("connection", "close");
    response_.set("content-type", "x-application/octet-stream");
    response_.body() = kResponseBody;
    response_.prepare_payload();
    bhttp::async_write(stream_, response_,
                       [self = shared_from_this()](beast::error_code, std::size_t) {
                         beast::error_code ignored;
                         self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                       });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  bhttp::request<bhttp::string_body> request_;
  bhttp::response<bhttp::string_body> response_;
};

class BareServer {
 public:
  BareServer() : acceptor_(context_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    accept();
    for (std::uint32_t i = 0; i < NUMBER_OF_HTTP_THREADS; ++i) {
      threads_.emplace_back([this] { context_.run(); });
    }
  }
  ~BareServer() {
    context_.stop();
    for (std::thread& thread : threads_) thread.join();
  }
  std::uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  void accept() {
    acceptor_.async_accept(net::make_strand(context_),
                           [this](beast::error_code error, tcp::socket socket) {
                             if (!error) std::make_shared<BareSession>(std::move(socket))->start();
                             accept();
                           });
  }

  net::io_context context_;
  tcp::acceptor acceptor_;
  std::vector<std::thread> threads_;
};

// ---- the clients -----------------------------------------------------------

// One request on a new connection; false when the answer is not the
// expected one.
bool _roundTrip(std::uint16_t port, std::string const& request) {
  int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int const one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                static_cast<ssize_t>(request.size());
  std::string answer;
  char buffer[4096];
  for (ssize_t got; ok && (got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ok && answer.compare(0, 15, "HTTP/1.1 200 OK") == 0 &&
         answer.size() >= sizeof(kResponseBody) - 1 &&
         answer.compare(answer.size() - (sizeof(kResponseBody) - 1), std::string::npos,
                        kResponseBody) == 0;
}

struct Measurement {
  double requestsPerSecond = 0;
  double p50 = 0;
  double p99 = 0;
};

Measurement _measure(std::uint16_t port, int requests, int clients) {
  std::string const request = "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                              "\r\nContent-Length: " + std::to_string(sizeof(kRequestBody) - 1) +
                              "\r\n\r\n" + kRequestBody;
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::atomic<int> failures{0};
  auto const start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      auto& mine = latencies[static_cast<std::size_t>(c)];
      for (int i = c; i < requests; i += clients) {
        auto const begin = Clock::now();
        if (!_roundTrip(port, request)) ++failures;
        mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  double const seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (failures.load() > 0)
    throw std::runtime_error(std::to_string(failures.load()) + " failed requests");
  std::vector<double> all;
  for (auto const& list : latencies) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  auto const at = [&](double q) { return all[static_cast<std::size_t>(q * (all.size() - 1))]; };
  return {requests / seconds, at(0.5), at(0.99)};
}

}  // namespace

int main(int argc, char** argv) {
  int const requests = argc > 1 ? std::atoi(argv[1]) : 4000;
  int const clients = argc > 2 ? std::atoi(argv[2]) : 4;
  // GetStatus answered by a bench row giving StatusResponse 0.
  qor::lrplugin::testing::InProcessServer const whole(
      request_handling::newWorkerResources(),
      {{{7, "RequestHandlerGetStatus",
         [](request_handling::HandlerContext const&) {
           return std::make_unique<StatusHandler>();
         }}},
       {}},
      NUMBER_OF_WORKERS, NUMBER_OF_HTTP_THREADS);
  TransportOnly transport;
  BareServer bare;
  std::printf(
      "GetStatus round trips, a connection each: %d per run, %d clients, %u HTTP threads, %u "
      "workers\n",
      requests, clients, NUMBER_OF_HTTP_THREADS, NUMBER_OF_WORKERS);
  std::uint16_t const ports[] = {whole.port(), transport.port(), bare.port()};
  char const* const names[] = {"server", "transport", "bare Beast"};
  for (std::uint16_t const port : ports) _measure(port, 200, clients);
  Measurement best[3];
  for (int round = 0; round < 3; ++round) {
    for (int which = 0; which < 3; ++which) {
      Measurement const m = _measure(ports[which], requests, clients);
      std::printf("  round %d %-12s %9.0f requests/s  p50 %6.0f us  p99 %6.0f us\n", round + 1,
                  names[which], m.requestsPerSecond, m.p50, m.p99);
      if (m.requestsPerSecond > best[which].requestsPerSecond) best[which] = m;
    }
  }
  std::printf("\nfastest runs (transport: the HTTP layer alone, answering in its callback)\n");
  for (int which = 0; which < 3; ++which) {
    std::printf("  %-12s %9.0f requests/s  p50 %6.0f us  p99 %6.0f us\n", names[which],
                best[which].requestsPerSecond, best[which].p50, best[which].p99);
  }
  std::printf(
      "  ratio server / bare Beast: %.2f (aim: at least 0.5; p99 of the server under 1 ms)\n",
      best[0].requestsPerSecond / best[2].requestsPerSecond);
  return 0;
}
