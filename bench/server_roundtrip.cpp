// Round trips of a GetStatus request through the built search-backend (HTTP
// transport with the peer's owner checked, hex framing, the request parsed
// and answered by the HTTP thread itself, as the control requests that only
// read the status records are), beside a bare Boost.Beast server: a
// synchronous pool of as many threads as the server's HTTP pool, each
// accepting, reading and answering the same bytes. Each server runs in a
// process of its own, so that its CPU time can be read; both get a new
// connection per request from the same clients, and the runs alternate.
//
//   server-roundtrip [requests per run, default 4000] [rounds, default 3]
//
// Runs with 1, 4 and 16 concurrent clients; prints requests per second, the
// median and 99th percentile of one round trip and the server's CPU time per
// request, each with its ratio server / bare Beast, for the best of the
// rounds (each figure's own best) and for their median. Pin it to a few
// cores (taskset) on a busy machine: clients and servers then share them
// alike.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "qor/lrplugin/ServerConstants.hpp"

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The GetStatus frame and the StatusResponse 0 frame, as hex bodies.
constexpr char kRequestBody[] = "\\x1e07";
constexpr char kResponseBody[] = "\\x170600";

// ---- the bare Beast server, in a child process -----------------------------

[[noreturn]] void _runBareServer(int listening, unsigned threads) {
  net::io_context context;
  tcp::acceptor acceptor(context, tcp::v4(), listening);
  auto const serve = [&acceptor] {
    for (;;) {
      beast::error_code error;
      tcp::socket socket = acceptor.accept(error);
      if (error) continue;
      beast::flat_buffer buffer;
      bhttp::request<bhttp::string_body> request;
      bhttp::read(socket, buffer, request, error);
      if (error) continue;
      bhttp::response<bhttp::string_body> response;
      response.version(request.version());
      response.keep_alive(false);
      response.result(bhttp::status::ok);
      response.set("connection", "close");
      response.set("content-type", "x-application/octet-stream");
      response.body() = kResponseBody;
      response.prepare_payload();
      bhttp::write(socket, response, error);
      socket.shutdown(tcp::socket::shutdown_send, error);
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 1; i < threads; ++i) pool.emplace_back(serve);
  serve();
  std::_Exit(0);
}

// A listening socket on a free loopback port.
int _listen(std::uint16_t& port) {
  int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
  int const one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(fd, SOMAXCONN) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on loopback");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// ---- the servers' processes --------------------------------------------------

struct Server {
  char const* name;
  pid_t pid = -1;
  std::uint16_t port = 0;
};

Server _startBare(unsigned threads) {
  Server server{"bare Beast"};
  int const listening = _listen(server.port);
  server.pid = ::fork();
  if (server.pid == 0) _runBareServer(listening, threads);
  ::close(listening);
  return server;
}

// search-backend from the folder of this program, without the engine (a
// GetStatus does not reach it), on a free port and a folder of its own.
Server _startWhole(fs::path const& folder) {
  Server server{"server"};
  ::close(_listen(server.port));
  fs::path const binaries = fs::read_symlink("/proc/self/exe").parent_path();
  std::string const port = std::to_string(server.port);
  std::string const data = folder.string();
  std::string const status = (folder / "status.txt").string();
  server.pid = ::fork();
  if (server.pid == 0) {
    if (::chdir(binaries.c_str()) != 0) std::_Exit(127);
    int const quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::execl((binaries / "search-backend").c_str(), "search-backend", "-p", port.c_str(), "-d",
            data.c_str(), "-l", data.c_str(), "-s", status.c_str(), "-r", nullptr);
    std::_Exit(127);
  }
  return server;
}

void _stop(Server const& server) {
  ::kill(server.pid, SIGTERM);
  int status = 0;
  ::waitpid(server.pid, &status, 0);
}

// CPU time of every thread of the process so far, in microseconds (the
// scheduler's nanosecond counters where the kernel keeps them, else ticks).
double _cpuMicroseconds(pid_t pid) {
  std::string const tasks = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  bool counted = false;
  if (DIR* folder = ::opendir(tasks.c_str())) {
    while (dirent const* entry = ::readdir(folder)) {
      if (entry->d_name[0] == '.') continue;
      std::ifstream file(tasks + "/" + entry->d_name + "/schedstat");
      double nanoseconds = 0;
      if (file >> nanoseconds) {
        total += nanoseconds / 1000.0;
        counted = true;
      }
    }
    ::closedir(folder);
  }
  if (counted) return total;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string skip;
  for (int i = 0; i < 11; ++i) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) * 1e6 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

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

std::string _request(std::uint16_t port) {
  return "POST / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Length: " + std::to_string(sizeof(kRequestBody) - 1) + "\r\n\r\n" +
         kRequestBody;
}

void _waitUntilAnswering(Server const& server) {
  auto const deadline = Clock::now() + std::chrono::seconds(60);
  while (!_roundTrip(server.port, _request(server.port))) {
    if (Clock::now() > deadline) throw std::runtime_error(std::string(server.name) + " is silent");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

struct Measurement {
  double requestsPerSecond = 0;
  double p50 = 0;
  double p99 = 0;
  double cpuPerRequest = 0;
};

// Of each figure over the rounds the best (highest rate, lowest times) or
// the median.
Measurement _summary(std::vector<Measurement> const& rounds, bool best) {
  auto const pick = [&](double Measurement::*figure, bool higherIsBetter) {
    std::vector<double> values;
    for (Measurement const& m : rounds) values.push_back(m.*figure);
    std::sort(values.begin(), values.end());
    if (!best) return values[values.size() / 2];
    return higherIsBetter ? values.back() : values.front();
  };
  return {pick(&Measurement::requestsPerSecond, true), pick(&Measurement::p50, false),
          pick(&Measurement::p99, false), pick(&Measurement::cpuPerRequest, false)};
}

Measurement _measure(Server const& server, int requests, int clients) {
  std::string const request = _request(server.port);
  std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
  std::atomic<int> failures{0};
  double const cpuBefore = _cpuMicroseconds(server.pid);
  auto const start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      auto& mine = latencies[static_cast<std::size_t>(c)];
      for (int i = c; i < requests; i += clients) {
        auto const begin = Clock::now();
        if (!_roundTrip(server.port, request)) ++failures;
        mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  double const seconds = std::chrono::duration<double>(Clock::now() - start).count();
  double const cpu = _cpuMicroseconds(server.pid) - cpuBefore;
  if (failures.load() > 0) {
    throw std::runtime_error(std::to_string(failures.load()) + " failed requests to " +
                             server.name);
  }
  std::vector<double> all;
  for (auto const& list : latencies) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  auto const at = [&](double q) { return all[static_cast<std::size_t>(q * (all.size() - 1))]; };
  return {requests / seconds, at(0.5), at(0.99), cpu / requests};
}

}  // namespace

int main(int argc, char** argv) {
  int const requests = argc > 1 ? std::atoi(argv[1]) : 4000;
  int const rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  unsigned const threads = qor::lrplugin::NUMBER_OF_HTTP_THREADS;
  fs::path const folder =
      fs::temp_directory_path() / ("server-roundtrip-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // Both children are forked before this process starts a thread.
  Server const servers[] = {_startWhole(folder), _startBare(threads)};
  int failed = 0;
  try {
    for (Server const& server : servers) _waitUntilAnswering(server);
    std::printf(
        "GetStatus round trips, a new connection each: %d per run, %d rounds; "
        "search-backend (%u HTTP threads, %u workers) against a synchronous Beast pool of %u "
        "threads\n",
        requests, rounds, threads, qor::lrplugin::NUMBER_OF_WORKERS, threads);
    for (int const clients : {1, 4, 16}) {
      for (Server const& server : servers) _measure(server, 200, clients);
      std::vector<Measurement> measured[2];
      for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 2; ++which) {
          measured[which].push_back(_measure(servers[which], requests, clients));
        }
      }
      std::printf("\n%2d clients\n", clients);
      for (bool const best : {true, false}) {
        Measurement const summary[2] = {_summary(measured[0], best), _summary(measured[1], best)};
        for (int which = 0; which < 2; ++which) {
          std::printf(
              "  %-6s %-11s %9.0f requests/s  p50 %6.0f us  p99 %6.0f us  CPU %6.1f us/request\n",
              best ? "best" : "median", servers[which].name, summary[which].requestsPerSecond,
              summary[which].p50, summary[which].p99, summary[which].cpuPerRequest);
        }
        std::printf(
            "  %-6s server / bare Beast: requests/s %.2f (aim >= 0.8), p99 %.2f (aim <= 1.5), CPU "
            "per request %.2f (aim <= 2)\n",
            best ? "best" : "median", summary[0].requestsPerSecond / summary[1].requestsPerSecond,
            summary[0].p99 / summary[1].p99, summary[0].cpuPerRequest / summary[1].cpuPerRequest);
      }
    }
  } catch (std::exception const& e) {
    std::fprintf(stderr, "server-roundtrip: %s\n", e.what());
    failed = 1;
  }
  for (Server const& server : servers) _stop(server);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return failed;
}
