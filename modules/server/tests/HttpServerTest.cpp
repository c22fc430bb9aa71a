// The transport on real loopback connections: what reaches the callback,
// what is refused before it, and that one bad exchange costs only its own
// connection.

#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HttpClient.hpp"
#include "LogCapture.hpp"
#include "http/BodiesInFlight.hpp"
#include "http/PeerOwner.hpp"
#include "qor/lrplugin/http/HTTPServer.hpp"
#include "qor/testing/Eventually.hpp"
#include "qor/testing/TempFolder.hpp"

// Allocations of 64 MiB and more fail while set, as they do near an
// address-space limit.
std::atomic<bool> gRefuseLargeAllocations{false};

void* operator new(std::size_t size) {
  if (gRefuseLargeAllocations.load() && size >= (64u << 20)) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace qor::lrplugin::http {
namespace {

using namespace std::chrono_literals;
using qor::testing::eventually;
using testing::Connection;
using testing::Reply;

// A server on a free port, listening on a thread of its own while alive.
class RunningServer {
 public:
  explicit RunningServer(HTTPServer::Callback callback, std::uint64_t threads = 2,
                         HTTPServer::Limits limits = {})
      : server_(0, threads, limits) {
    listening_ = std::async(std::launch::async,
                            [this, callback = std::move(callback)] { server_.listen(callback); });
  }
  RunningServer(HTTPServer::DeferredCallback callback, std::uint64_t threads,
                HTTPServer::Limits limits)
      : server_(0, threads, limits) {
    listening_ = std::async(std::launch::async,
                            [this, callback = std::move(callback)] { server_.listen(callback); });
  }
  ~RunningServer() {
    server_.stop();
    listening_.wait();
  }
  std::uint16_t port() const { return server_.port(); }
  std::string host() const { return "127.0.0.1:" + std::to_string(port()); }
  HTTPServer& server() { return server_; }
  std::future<void>& listening() { return listening_; }

 private:
  HTTPServer server_;
  std::future<void> listening_;
};

// Records what the callback saw and answers 200 "ok" with one header.
struct Recorder {
  std::mutex mutex;
  std::vector<HTTPRequest> seen;
  HTTPServer::Callback callback() {
    return [this](HTTPRequest const& request) {
      std::lock_guard<std::mutex> lock(mutex);
      seen.push_back(request);
      return HTTPResponse(200,
                          {{"content-type", "x-application/octet-stream"}, {"connection", "close"}},
                          {'o', 'k'});
    };
  }
  std::size_t calls() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen.size();
  }
};

TEST(HttpServerTest, APostReachesTheCallbackWithItsTargetAndBody) {
  Recorder recorder;
  RunningServer running(recorder.callback());
  Reply const reply = testing::roundTrip(
      running.port(), testing::request("POST", running.host(), "\\x1e07").replace(5, 1, "/abc"));
  ASSERT_EQ(recorder.calls(), 1u);
  HTTPRequest const& seen = recorder.seen.front();
  EXPECT_EQ(seen.method(), "POST");
  EXPECT_EQ(seen.path(), "abc");
  EXPECT_TRUE(seen.headers().empty());
  EXPECT_EQ(seen.body(), "\\x1e07");
  EXPECT_EQ(seen.firstNumber(), 10000);
  EXPECT_EQ(seen.secondNumber(), 30000);
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.headers, (std::vector<std::string>{"connection: close",
                                                     "content-type: x-application/octet-stream",
                                                     "Content-Length: 2"}));
  EXPECT_EQ(reply.body, "ok");
}

TEST(HttpServerTest, OtherMethodsAreNotImplemented) {
  Recorder recorder;
  RunningServer running(recorder.callback());
  for (std::string const method : {"GET", "PUT", "DELETE"}) {
    Reply const reply =
        testing::roundTrip(running.port(), testing::request(method, running.host(), ""));
    EXPECT_EQ(reply.status, 501) << method;
    EXPECT_EQ(reply.body, "") << method;
    EXPECT_NE(std::find(reply.headers.begin(), reply.headers.end(), "Content-Length: 0"),
              reply.headers.end());
  }
  EXPECT_EQ(recorder.calls(), 0u);
}

struct HostCase {
  std::string host;
  bool served;
};

// A page in a browser can reach a loopback port too: whatever is not the
// plug-in talking to 127.0.0.1 or localhost at our port is refused.
TEST(HttpServerTest, OnlyLoopbackHostsWithoutOriginReachTheCallback) {
  Recorder recorder;
  RunningServer running(recorder.callback());
  std::string const port = std::to_string(running.port());
  // clang-format off
  std::vector<HostCase> const cases = {
    {"127.0.0.1",               true},
    {"localhost",               true},
    {"127.0.0.1:" + port,       true},
    {"LocalHost:" + port,       true},
    {"",                        false},
    {"example.com",             false},
    {"127.0.0.1:1",             false},
    {"localhost.example.com",   false},
    {"127.0.0.2:" + port,       false},
    {"[::1]:" + port,           false},
  };
  // clang-format on
  for (HostCase const& c : cases) {
    std::size_t const before = recorder.calls();
    Reply const reply = testing::roundTrip(running.port(), testing::request("POST", c.host, "x"));
    EXPECT_EQ(reply.status, c.served ? 200 : 403) << '"' << c.host << '"';
    EXPECT_EQ(recorder.calls(), before + (c.served ? 1 : 0)) << '"' << c.host << '"';
    if (!c.served) {
      EXPECT_EQ(reply.body, "Forbidden.");
      EXPECT_EQ(reply.headers.at(0), "connection: close");
      EXPECT_EQ(reply.headers.at(1), "content-type: text/html");
    }
  }
  Reply const twoHosts = testing::roundTrip(
      running.port(), testing::request("POST", "127.0.0.1", "x", "Host: example.com\r\n"));
  EXPECT_EQ(twoHosts.status, 403);
  Reply const withOrigin = testing::roundTrip(
      running.port(),
      testing::request("POST", running.host(), "x", "Origin: http://127.0.0.1\r\n"));
  EXPECT_EQ(withOrigin.status, 403);
  EXPECT_EQ(withOrigin.body, "Forbidden.");
}

TEST(HttpServerTest, ABodyAboveTheLimitIsRefusedBeforeItIsRead) {
  Recorder recorder;
  RunningServer running(recorder.callback());
  // 300 MiB announced; the server answers without waiting for them.
  Connection connection(running.port());
  connection.send("POST / HTTP/1.1\r\nHost: " + running.host() +
                  "\r\nContent-Length: 314572800\r\n\r\n");
  Reply const reply = Reply::parse(connection.receiveAll());
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(reply.body, "Payload too large.");
  EXPECT_EQ(recorder.calls(), 0u);
}

TEST(HttpServerTest, AChunkedBodyAboveTheLimitIsRefused) {
  Recorder recorder;
  RunningServer running(recorder.callback(), 2, {.maxBodyBytes = 1000});
  std::string const chunk(600, 'a');
  Connection connection(running.port());
  connection.send("POST / HTTP/1.1\r\nHost: " + running.host() +
                  "\r\nTransfer-Encoding: chunked\r\n\r\n258\r\n" + chunk + "\r\n258\r\n" + chunk +
                  "\r\n0\r\n\r\n");
  Reply const reply = Reply::parse(connection.receiveAll());
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(recorder.calls(), 0u);
  // Exactly at the limit is served.
  Reply const full = testing::post(running.port(), std::string(1000, 'b'));
  EXPECT_EQ(full.status, 200);
}

TEST(HttpServerTest, AHalfRequestIsClosedAtTheTimeLimit) {
  qor::testing::TempFolder folder;
  testing::LogFile log(folder.file("err"));
  Recorder recorder;
  RunningServer running(recorder.callback(), 2, {.requestTime = 300ms});
  // The second comes after the first has gone, when no connection waits and
  // the time limits are not watched.
  for (int round = 0; round < 2; ++round) {
    Connection connection(running.port());
    connection.send("POST / HTTP/1.1\r\nHost: " + running.host() +
                    "\r\nContent-Length: 10\r\n\r\nabc");
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.receiveAll(), "") << round;
    auto const waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 250ms) << round;
    EXPECT_LT(waited, 5s) << round;
  }
  EXPECT_EQ(recorder.calls(), 0u);
  // The socket closes before the line is written.
  EXPECT_TRUE(eventually([&] {
    return log.has(
        "http::HttpServer::handleRequest: error during read: The socket was closed due to a "
        "timeout");
  })) << log.text();
}

TEST(HttpServerTest, TheTimeLimitSparesACallbackThatTakesLonger) {
  // The limit covers reading the request and writing the answer, not the
  // callback, which waits as long as its request takes to handle.
  Recorder recorder;
  RunningServer running(
      [&recorder](HTTPRequest const& request) {
        std::this_thread::sleep_for(400ms);  // longer than the limit: the behaviour tested
        return recorder.callback()(request);
      },
      2, {.requestTime = 100ms});
  Reply const reply = testing::post(running.port(), "\\x1e07");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "ok");
  EXPECT_EQ(recorder.calls(), 1u);
}

// Most exchanges are read and answered without waiting; these are not: the
// request comes in pieces (cut inside the header, after it, inside the
// body) or its body is larger than is read in one go, and the answer,
// larger than the sockets hold, is read only after a pause. Each request
// reaches the callback whole and its answer arrives whole.
TEST(HttpServerTest, RequestsAndAnswersThatMustWaitArriveWhole) {
  std::string const padding(16u << 20, 'x');
  RunningServer running(
      [&padding](HTTPRequest const& request) {
        std::string const answer = request.body() + padding;
        return HTTPResponse(200, {}, HTTPResponse::Payload(answer.begin(), answer.end()));
      },
      2, {.maxBodyBytes = 8u << 20});
  std::string const small = "a body in pieces";
  std::size_t const header = testing::request("POST", running.host(), small).find("\r\n\r\n") + 4;
  struct Case {
    char const* name;
    std::string body;
    std::vector<std::size_t> cuts;
  };
  for (Case const& test :
       {Case{"whole", small, {}}, Case{"inside the header", small, {10}},
        Case{"after the header", small, {header}}, Case{"inside the body", small, {header + 5}},
        Case{"everywhere", small, {3, 20, header, header + 1}},
        Case{"a body of 3 MiB", std::string(3u << 20, 'b'), {}}}) {
    std::string const raw = testing::request("POST", running.host(), test.body);
    Connection connection(running.port());
    std::size_t from = 0;
    for (std::size_t const cut : test.cuts) {
      connection.send(raw.substr(from, cut - from));
      from = cut;
      std::this_thread::sleep_for(30ms);
    }
    connection.send(raw.substr(from));
    std::this_thread::sleep_for(50ms);
    Reply const reply = Reply::parse(connection.receiveAll());
    EXPECT_EQ(reply.status, 200) << test.name;
    EXPECT_EQ(reply.body.size(), test.body.size() + padding.size()) << test.name;
    EXPECT_TRUE(reply.body == test.body + padding) << test.name;
  }
}

// An answer its client does not read is given up at the time limit, and the
// server goes on answering others.
TEST(HttpServerTest, AnAnswerNotReadIsGivenUpAtTheTimeLimit) {
  qor::testing::TempFolder folder;
  testing::LogFile log(folder.file("err"));
  RunningServer running(
      [](HTTPRequest const&) { return HTTPResponse(200, {}, HTTPResponse::Payload(32u << 20)); }, 2,
      {.requestTime = 300ms});
  Connection stalled(running.port());
  stalled.send(testing::request("POST", running.host(), "x"));
  EXPECT_TRUE(eventually([&] {
    return log.has(
        "http::HttpServer::handleRequest: error during write: The socket was closed due to a "
        "timeout");
  })) << log.text();
  EXPECT_EQ(testing::post(running.port(), "y").status, 200);
}

TEST(HttpServerTest, ACallbackThatThrowsIsAnswered500) {
  qor::testing::TempFolder folder;
  testing::LogFile log(folder.file("err"));
  RunningServer running(
      [](HTTPRequest const&) -> HTTPResponse { throw std::runtime_error("broken"); });
  Reply const reply = testing::post(running.port(), "x");
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.body, "Internal server error");
  EXPECT_EQ(reply.headers.at(1), "content-type: text/html");
  EXPECT_TRUE(log.has("HttpConnection::handleRequest: exception in callbackHandleRequest: broken"))
      << log.text();
}

// A failed write of a 200 answer (the client has reset the connection) and
// an answer the library refuses (a status of 1000) used to end the pool
// thread that ran them, so that a few resets left the server deaf: now each
// costs only its own connection.
TEST(HttpServerTest, BadExchangesDoNotCostPoolThreads) {
  qor::testing::TempFolder folder;
  testing::LogFile log(folder.file("err"));
  std::atomic<int> entered{0};
  std::atomic<int> resets{0};
  RunningServer running(
      [&](HTTPRequest const& request) {
        if (request.body().rfind("reset", 0) == 0) {
          int const round = std::stoi(request.body().substr(5));
          ++entered;
          EXPECT_TRUE(eventually([&] { return resets.load() > round; }));
        }
        int const status = request.body() == "status" ? 1000 : 200;
        return HTTPResponse(status, {}, HTTPResponse::Payload(1 << 20, 'x'));
      },
      /*threads=*/1);
  for (int round = 0; round < 3; ++round) {
    Connection connection(running.port());
    connection.send(testing::request("POST", running.host(), "reset" + std::to_string(round)));
    ASSERT_TRUE(eventually([&] { return entered.load() > round; }));
    connection.reset();
    ++resets;
    EXPECT_EQ(testing::post(running.port(), "status").status, 0);
  }
  Reply const reply = testing::post(running.port(), "fine");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.size(), 1u << 20);
  EXPECT_EQ(running.listening().wait_for(0s), std::future_status::timeout);
  EXPECT_NE(log.text().find("error during write: "), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("exception in exchange: "), std::string::npos) << log.text();
}

// An allocation failure inside a read (a body near the limit under an
// address-space cap) escaped io_context::run() and ended that pool thread
// for good: after as many as there were threads, nothing was answered.
TEST(HttpServerTest, AnAllocationFailureInsideAReadCostsOnlyItsExchange) {
  qor::testing::TempFolder folder;
  testing::LogFile log(folder.file("err"));
  Recorder recorder;
  RunningServer running(recorder.callback(), /*threads=*/2);
  for (int round = 0; round < 4; ++round) {
    Connection connection(running.port());
    // The body is announced with the header, and comes later: the buffer
    // for it is allocated inside the read that receives it.
    connection.send("POST / HTTP/1.1\r\nHost: " + running.host() +
                    "\r\nContent-Length: 104857600\r\n\r\n");
    std::this_thread::sleep_for(50ms);
    gRefuseLargeAllocations = true;
    connection.send("abc");
    EXPECT_EQ(connection.receiveAll(), "") << round;
    gRefuseLargeAllocations = false;
  }
  Reply const reply = testing::post(running.port(), "fine");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(recorder.calls(), 1u);
  EXPECT_EQ(running.listening().wait_for(0s), std::future_status::timeout);
  EXPECT_NE(log.text().find("Exception in io_context::run(): std::bad_alloc"), std::string::npos)
      << log.text();
}

// The bodies being read were capped one by one only, so many clients could
// make the server hold many times the cap at once. Large bodies stop short
// of the sum by the part left to small ones.
TEST(HttpServerTest, BodiesBeingReadTogetherStayWithinTheirSum) {
  std::mutex mutex;
  HTTPServer::Reply kept;
  RunningServer running(
      HTTPServer::DeferredCallback([&](HTTPRequest const& request, HTTPServer::Reply reply) {
        if (request.body().front() != 'h') return reply(HTTPResponse(200, {}, {'o', 'k'}));
        std::lock_guard<std::mutex> lock(mutex);
        kept = std::move(reply);
      }),
      2,
      {.maxBodyBytes = 512u << 10,
       .maxBodiesInFlight = 640u << 10,
       .smallBodiesShare = 128u << 10});
  // A body counts until its exchange ends: this one holds 384 KiB of the
  // 512 KiB that large bodies may take.
  Connection held(running.port());
  held.send(testing::request("POST", running.host(), std::string(384u << 10, 'h')));
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return kept != nullptr;
  }));
  Connection refused(running.port());
  refused.send(testing::request("POST", running.host(), std::string(192u << 10, 'r')));
  Reply const busy = Reply::parse(refused.receiveAll());
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.body, "Service unavailable.");
  EXPECT_EQ(testing::post(running.port(), "\\x1e07").status, 200);
  {
    std::lock_guard<std::mutex> lock(mutex);
    kept(HTTPResponse(200, {}, {'o', 'k'}));
    kept = nullptr;
  }
  EXPECT_EQ(Reply::parse(held.receiveAll()).status, 200);
  // Each body's share is free again by the time its client has the answer.
  for (int round = 0; round < 50; ++round) {
    ASSERT_EQ(testing::post(running.port(), std::string(300u << 10, 'c')).status, 200) << round;
  }
}

// Two uploads that declared 256 MiB each took the whole 512 MiB of bodies in
// flight with their headers, before a byte of their bodies came: every other
// request, GetStatus included, was refused 503 until they ended.
TEST(HttpServerTest, SlowLargeUploadsLeaveRoomForOtherRequests) {
  Recorder recorder;
  RunningServer running(recorder.callback());
  std::vector<std::unique_ptr<Connection>> uploads;
  for (int i = 0; i < 2; ++i) {
    uploads.push_back(std::make_unique<Connection>(running.port()));
    uploads.back()->send("POST / HTTP/1.1\r\nHost: " + running.host() +
                         "\r\nContent-Length: 268435456\r\n\r\n" + std::string(100000, 'u'));
  }
  // Time for the server to read the uploads' headers and first bytes.
  std::this_thread::sleep_for(100ms);
  for (std::string const& body : {std::string("\\x1e07"), std::string(300000, 'b')}) {
    EXPECT_EQ(testing::post(running.port(), body).status, 200) << body.size();
  }
  EXPECT_EQ(recorder.calls(), 2u);
}

// Slow uploads, the last ones small, that held every byte of the bodies in
// flight kept out GetStatus (refused 503) until the time limit closed them.
// Here in small, and with no share left to small bodies, so that the order
// in which the uploads' bytes arrive does not matter.
TEST(HttpServerTest, SlowUploadsHoldingAllBodiesInFlightLeaveControlRequestsAnswered) {
  Recorder recorder;
  RunningServer running(
      recorder.callback(), /*threads=*/1,
      {.maxBodyBytes = 256u << 10, .maxBodiesInFlight = 512u << 10, .smallBodiesShare = 0});
  std::vector<std::unique_ptr<Connection>> uploads;
  auto const upload = [&](std::size_t declared, std::size_t sent) {
    uploads.push_back(std::make_unique<Connection>(running.port()));
    uploads.back()->send("POST / HTTP/1.1\r\nHost: " + running.host() + "\r\nContent-Length: " +
                         std::to_string(declared) + "\r\n\r\n" + std::string(sent, 'u'));
  };
  // All but 2 bytes of the 512 KiB.
  upload(256u << 10, 250u << 10);
  upload(256u << 10, 245u << 10);
  upload(16u << 10, (16u << 10) - 1);
  upload(1u << 10, (1u << 10) - 1);
  // Time for the server to read them: the body below, read earlier, would
  // take room that they need.
  std::this_thread::sleep_for(100ms);
  // A body just larger than the uncounted ones finds no room.
  ASSERT_TRUE(eventually([&] {
    return testing::post(running.port(), std::string((1u << 10) + 2, 'p')).status == 503;
  }));
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(testing::post(running.port(), "\\x1e07").status, 200) << round;
  }
}

// A body of at most the uncounted size takes nothing, even with no room
// left; a body without a declared length that grows past that size takes,
// with its next bytes, those it read before.
TEST(BodiesInFlightTest, OnlyBodiesPastTheUncountedSizeTakeTheirBytes) {
  struct Step {
    std::uint64_t bytes;
    std::uint64_t length;
  };
  struct Case {
    char const* name;
    std::vector<Step> steps;
    std::uint64_t held;
  };
  for (Case const& test : {
           Case{"declared at the uncounted size", {{6, 10}, {4, 10}}, 0},
           Case{"declared past it", {{6, 11}, {5, 11}}, 11},
           Case{"undeclared, growing past it", {{6, 6}, {4, 10}, {5, 15}}, 15},
       }) {
    BodiesInFlight all(/*limit=*/100, /*smallShare=*/0, /*smallBody=*/100, /*uncountedBody=*/10);
    BodyShare share{&all};
    for (Step const step : test.steps) {
      ASSERT_TRUE(share.take(step.bytes, step.length)) << test.name;
    }
    EXPECT_FALSE(all.take(100 - test.held + 1, 50)) << test.name;
    ASSERT_TRUE(all.take(100 - test.held, 50)) << test.name;
    // No room left: an uncounted body is still read, a counted one not.
    EXPECT_TRUE(BodyShare{&all}.take(6, 6)) << test.name;
    EXPECT_FALSE(BodyShare{&all}.take(1, 11)) << test.name;
    all.giveBack(100 - test.held);
    share.giveBack();
    EXPECT_TRUE(all.take(100, 50)) << test.name;
  }
}

// At the descriptor limit the accept loop spun, logging each failure, and
// nothing was answered until idle connections went: now the connection that
// has waited longest for its request makes room, and the lines are few.
// It is told so (its request may be on its way): closed unanswered, a
// client of a burst of requests could not tell a refusal from a failure.
TEST(HttpServerTest, IdleConnectionsMakeRoomForAnsweredOnes) {
  qor::testing::TempFolder folder;
  testing::LogFile log(folder.file("err"));
  Recorder recorder;
  RunningServer running(recorder.callback(), 2, {.maxConnections = 8});
  std::vector<std::unique_ptr<Connection>> idle;
  for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<Connection>(running.port()));
  auto const start = std::chrono::steady_clock::now();
  Reply const reply = testing::post(running.port(), "\\x1e07");
  EXPECT_EQ(reply.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  // The idle ones are refused first.
  Reply const refused = Reply::parse(idle.front()->receiveAll());
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, "Service unavailable.");
  std::size_t lines = 0;
  for (std::string const text = log.text(); char const c : text) lines += c == '\n' ? 1 : 0;
  EXPECT_LT(lines, 40u) << log.text();
}

// A request read at once kept the mark "waiting for its request" while its
// answer waited for a worker, so at the connection limit such exchanges
// were closed to make room: their clients saw the connection close while
// their requests were carried out. Connections beyond the limit now wait to
// be accepted until an exchange ends.
TEST(HttpServerTest, ExchangesWaitingForTheirAnswerAreNeverClosedToMakeRoom) {
  struct Case {
    char const* name;
    bool inPieces;
  };
  for (Case const test : {Case{"read at once", false}, Case{"read through the loop", true}}) {
    std::mutex mutex;
    std::vector<HTTPServer::Reply> pending;
    RunningServer running(
        HTTPServer::DeferredCallback([&](HTTPRequest const& request, HTTPServer::Reply reply) {
          if (request.body() == "now") return reply(HTTPResponse(200, {}, {'n'}));
          std::lock_guard<std::mutex> lock(mutex);
          pending.push_back(std::move(reply));
        }),
        /*threads=*/1, {.maxConnections = 4});
    std::string const raw = testing::request("POST", "127.0.0.1", "later");
    std::vector<std::unique_ptr<Connection>> waiting;
    for (int i = 0; i < 4; ++i) {
      waiting.push_back(std::make_unique<Connection>(running.port()));
      if (test.inPieces) {
        waiting.back()->send(raw.substr(0, 10));
        std::this_thread::sleep_for(20ms);
        waiting.back()->send(raw.substr(10));
      } else {
        waiting.back()->send(raw);
      }
    }
    ASSERT_TRUE(eventually([&] {
      std::lock_guard<std::mutex> lock(mutex);
      return pending.size() == 4;
    })) << test.name;
    auto beyond =
        std::async(std::launch::async, [&] { return testing::post(running.port(), "now"); });
    std::this_thread::sleep_for(100ms);
    {
      // A connection counts until its reply is let go.
      std::lock_guard<std::mutex> lock(mutex);
      for (auto const& reply : pending) reply(HTTPResponse(200, {}, {'l'}));
      pending.clear();
    }
    for (auto const& connection : waiting) {
      EXPECT_EQ(Reply::parse(connection->receiveAll()).body, "l") << test.name;
    }
    EXPECT_EQ(beyond.get().body, "n") << test.name;
  }
}

// A large body was decoded and parsed on the loop that read it, and the
// loop's other connections waited meanwhile: a body of 200 MiB held
// GetStatus for over a second. Large bodies reach the callback beside the
// loops.
TEST(HttpServerTest, ALargeBodyDoesNotHoldItsLoopsOtherExchanges) {
  std::atomic<bool> largeEntered{false};
  std::atomic<bool> smallAnswered{false};
  std::atomic<bool> answeredMeanwhile{false};
  RunningServer running(
      [&](HTTPRequest const& request) {
        if (request.body().size() > (1u << 20)) {
          largeEntered = true;
          // Stands for a long decoding.
          answeredMeanwhile = eventually([&] { return smallAnswered.load(); }, 3s);
        }
        return HTTPResponse(200, {}, {'o', 'k'});
      },
      /*threads=*/1);
  Connection large(running.port());
  large.send(testing::request("POST", running.host(), std::string(2u << 20, 'l')));
  ASSERT_TRUE(eventually([&] { return largeEntered.load(); }));
  EXPECT_EQ(testing::post(running.port(), "small").status, 200);
  smallAnswered = true;
  EXPECT_EQ(Reply::parse(large.receiveAll()).status, 200);
  EXPECT_TRUE(answeredMeanwhile.load());
}

// The bytes this process has read from files and pipes (not sockets);
// empty where /proc/self/io is missing.
std::optional<std::uint64_t> _bytesRead() {
  std::ifstream io("/proc/self/io");
  std::string name;
  std::uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") return value;
  }
  return std::nullopt;
}

// A client that connected and reset at once was gone before the owner
// check, whose fallback then read both /proc socket tables on the loop's
// thread, once per connection: a few hundred such connections kept the
// next request waiting for seconds once the tables were long (as any local
// user can make them). The diagnostics' answer that the client has gone
// now refuses such a connection at once.
TEST(HttpServerTest, ConnectionsResetAtOnceReadNoSocketTable) {
  Recorder recorder;
  RunningServer running(recorder.callback(), /*threads=*/1);
  std::optional<std::uint64_t> const before = _bytesRead();
  if (!before) GTEST_SKIP() << "/proc/self/io cannot be read here";
  for (int i = 0; i < 300; ++i) Connection(running.port()).reset();
  // Taken after the resets by the same loop.
  EXPECT_EQ(testing::post(running.port(), "\\x1e07").status, 200);
  EXPECT_LT(_bytesRead().value_or(0) - *before, 64u << 10) << "bytes read meanwhile";
  EXPECT_EQ(recorder.calls(), 1u);
}

// Turns the socket diagnostics off for one test: the /proc tables tell.
class SocketDiagnosticsOff {
 public:
  SocketDiagnosticsOff() { useSocketDiagnostics(false); }
  ~SocketDiagnosticsOff() { useSocketDiagnostics(true); }
  SocketDiagnosticsOff(SocketDiagnosticsOff const&) = delete;
  SocketDiagnosticsOff& operator=(SocketDiagnosticsOff const&) = delete;
};

// Where the socket diagnostics cannot be asked, the /proc tables, read
// beside the loops, tell the owner of each client.
TEST(HttpServerTest, WithoutSocketDiagnosticsTheTablesTellTheOwner) {
  SocketDiagnosticsOff const off;
  Recorder recorder;
  RunningServer running(recorder.callback(), /*threads=*/1);
  for (int i = 0; i < 50; ++i) Connection(running.port()).reset();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(testing::post(running.port(), "\\x1e07").status, 200);
  EXPECT_EQ(recorder.calls(), 3u);
}

// Any local user could drive the server (write backups into a folder of
// theirs, overwrite files of the desktop user, empty the library): a client
// whose socket belongs to another user is closed unanswered.
TEST(HttpServerTest, AClientOfAnotherUserIsClosedUnanswered) {
  if (::geteuid() != 0) GTEST_SKIP() << "a client under another uid needs root to start";
  for (bool const diagnostics : {true, false}) {
    std::optional<SocketDiagnosticsOff> off;
    if (!diagnostics) off.emplace();
    qor::testing::TempFolder folder;
    testing::LogFile log(folder.file("err"));
    Recorder recorder;
    RunningServer running(recorder.callback());
    std::string const request = testing::request("POST", running.host(), "\\x1e07");
    pid_t const child = ::fork();
    if (child == 0) {
      // Only system calls from here: the parent has threads.
      if (::syscall(SYS_setgid, 65534) != 0 || ::syscall(SYS_setuid, 65534) != 0) ::_exit(2);
      Connection connection(running.port());
      connection.send(request);
      ::_exit(connection.receiveAll().empty() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "uid 65534 is not available here";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "the other user's client was answered; diagnostics " << diagnostics;
    EXPECT_EQ(recorder.calls(), 0u);
    EXPECT_NE(log.text().find("refused connection from port "), std::string::npos) << log.text();
    EXPECT_NE(log.text().find(" of user 65534"), std::string::npos) << log.text();
    EXPECT_EQ(testing::post(running.port(), "\\x1e07").status, 200);
  }
}

// A connection to 127.0.0.1:port and its client socket's local end.
std::pair<int, LoopbackEnd> _connectTo(std::uint16_t port) {
  int const fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  sockaddr_in local{};
  socklen_t length = sizeof(local);
  EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length), 0);
  return {fd, {ntohl(local.sin_addr.s_addr), ntohs(local.sin_port)}};
}

// Both roads to a client socket's owner find this process's own sockets,
// and neither takes a socket that has gone, or one listening on the
// client's end (which the kernel's lookup falls back to), for the client.
TEST(HttpServerTest, TheOwnerOfALoopbackClientIsFound) {
  Recorder recorder;
  RunningServer running(recorder.callback());
  LoopbackEnd const server{INADDR_LOOPBACK, running.port()};
  auto const [live, liveEnd] = _connectTo(running.port());
  auto const [reset, resetEnd] = _connectTo(running.port());
  linger hard{1, 0};
  ::setsockopt(reset, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
  ::close(reset);
  using State = DiagnosedClient::State;
  struct Case {
    char const* name;
    LoopbackConnection connection;
    std::optional<uid_t> owner;
  };
  // clang-format off
  std::vector<Case> const cases = {
    {"live",            {liveEnd,                  server},                  ::geteuid()},
    {"reset",           {resetEnd,                 server},                  std::nullopt},
    {"never connected", {{INADDR_LOOPBACK, 1},     server},                  std::nullopt},
    {"a listener's end", {server,                  {INADDR_LOOPBACK, 1}},    std::nullopt},
  };
  // clang-format on
  std::vector<LoopbackConnection> all;
  for (Case const& c : cases) {
    DiagnosedClient const diagnosed = diagnoseClient(c.connection);
    EXPECT_EQ(diagnosed.state, c.owner ? State::kOwned : State::kGone) << c.name;
    if (c.owner) {
      EXPECT_EQ(diagnosed.owner, *c.owner) << c.name;
    }
    all.push_back(c.connection);
  }
  std::vector<std::optional<uid_t>> const fromTables = clientOwnersFromProc(all);
  ASSERT_EQ(fromTables.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(fromTables[i], cases[i].owner) << cases[i].name;
  }
  ::close(live);
}

// An answer may come from any thread, long after the callback returned:
// exchanges that wait hold no pool thread.
TEST(HttpServerTest, DeferredAnswersHoldNoPoolThread) {
  std::mutex mutex;
  std::vector<HTTPServer::Reply> pending;
  HTTPServer server(0, 1);
  auto listening = std::async(std::launch::async, [&] {
    server.listen(
        HTTPServer::DeferredCallback([&](HTTPRequest const& request, HTTPServer::Reply reply) {
          if (request.body() == "now") return reply(HTTPResponse(200, {}, {'n'}));
          std::lock_guard<std::mutex> lock(mutex);
          pending.push_back(std::move(reply));
        }));
  });
  std::vector<std::unique_ptr<Connection>> waiting;
  for (int i = 0; i < 5; ++i) {
    waiting.push_back(std::make_unique<Connection>(server.port()));
    waiting.back()->send(testing::request("POST", "127.0.0.1", "later"));
  }
  Reply const now = testing::post(server.port(), "now");
  EXPECT_EQ(now.body, "n");
  std::vector<HTTPServer::Reply> replies;
  while (replies.size() < 5) {
    std::this_thread::sleep_for(1ms);
    std::lock_guard<std::mutex> lock(mutex);
    replies = pending;
  }
  std::thread([&] {
    for (auto& reply : replies) {
      reply(HTTPResponse(200, {}, {'l'}));
      reply(HTTPResponse(500, {}, {'x'}));
    }
  }).join();
  for (auto& connection : waiting) EXPECT_EQ(Reply::parse(connection->receiveAll()).body, "l");
  server.stop();
  listening.wait();
}

// A worker may still hold a reply when the server has stopped and gone (a
// search cancelled at shut-down): calling it, then letting it go, touched
// the server's freed parts.
TEST(HttpServerTest, AReplyKeptPastTheServersEndIsDropped) {
  HTTPServer::Reply kept;
  std::promise<void> deferred;
  auto server = std::make_unique<HTTPServer>(0, 1);
  auto listening = std::async(std::launch::async, [&] {
    server->listen(HTTPServer::DeferredCallback([&](HTTPRequest const&, HTTPServer::Reply reply) {
      kept = std::move(reply);
      deferred.set_value();
    }));
  });
  Connection connection(server->port());
  connection.send(testing::request("POST", "127.0.0.1", "later"));
  deferred.get_future().wait();
  server->stop();
  listening.wait();
  EXPECT_EQ(connection.receiveAll(), "") << "closed by stop()";
  server.reset();
  kept(HTTPResponse(200, {}, {'l'}));
  kept = nullptr;
}

// The descriptors this process has open.
std::size_t _openDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] auto const& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// A server that runs for days must close every connection it took, however
// the exchange went: answered at once, after waiting or beside the loop,
// refused, given up at the time limit, reset by its client, or failed in
// the callback.
TEST(HttpServerTest, EveryExchangeClosesItsSocket) {
  qor::testing::TempFolder folder;
  testing::LogFile log(folder.file("err"));
  RunningServer running(
      [](HTTPRequest const& request) {
        if (request.body() == "throw") throw std::runtime_error("broken");
        std::size_t const size = request.body() == "big" ? (32u << 20) : 2;
        return HTTPResponse(200, {}, HTTPResponse::Payload(size, 'x'));
      },
      /*threads=*/1, {.maxBodyBytes = 1000, .requestTime = 200ms, .bodyOffLoopBytes = 500});
  // The loop's first connection opens what it keeps (its diagnostics
  // socket).
  EXPECT_EQ(testing::post(running.port(), "warm").status, 200);
  std::size_t const before = _openDescriptors();

  std::string const host = running.host();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(testing::post(running.port(), "at once").status, 200);
    EXPECT_EQ(testing::post(running.port(), std::string(800, 'l')).status, 200);
    EXPECT_EQ(testing::post(running.port(), "throw").status, 500);
    EXPECT_EQ(testing::roundTrip(running.port(), testing::request("GET", host, "")).status, 501);
    EXPECT_EQ(testing::roundTrip(running.port(), testing::request("POST", "x.org", "a")).status,
              403);
    EXPECT_EQ(testing::post(running.port(), std::string(2000, 'a')).status, 413);
    {
      Connection pieces(running.port());
      std::string const raw = testing::request("POST", host, "in pieces");
      pieces.send(raw.substr(0, 20));
      std::this_thread::sleep_for(20ms);
      pieces.send(raw.substr(20));
      EXPECT_EQ(Reply::parse(pieces.receiveAll()).status, 200);
    }
    Connection half(running.port());
    half.send("POST / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 10\r\n\r\nabc");
    Connection unread(running.port());
    unread.send(testing::request("POST", host, "big"));
    Connection reset(running.port());
    reset.send(testing::request("POST", host, "big"));
    reset.reset();
    Connection silent(running.port());
    EXPECT_EQ(half.receiveAll(), "") << "closed at the time limit";
    std::this_thread::sleep_for(300ms);
  }
  EXPECT_TRUE(eventually([&] { return _openDescriptors() <= before; }))
      << _openDescriptors() << " descriptors open, " << before << " before";
}

TEST(HttpServerTest, StopEndsListenAlsoWithOpenConnections) {
  Recorder recorder;
  HTTPServer server(0, 3);
  auto listening = std::async(std::launch::async, [&] { server.listen(recorder.callback()); });
  Connection idle(server.port());
  Connection half(server.port());
  half.send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  // Nothing shows when the server has taken both connections and read the
  // half request; the pause gives it the time, so the stop meets them open.
  std::this_thread::sleep_for(50ms);
  server.stop();
  ASSERT_EQ(listening.wait_for(10s), std::future_status::ready);
  listening.get();
  EXPECT_TRUE(server.isStopped());
  EXPECT_EQ(idle.receiveAll(), "");
  EXPECT_EQ(recorder.calls(), 0u);
}

TEST(HttpServerTest, ListenWithoutThreadsReturnsAtOnce) {
  HTTPServer server(0, 0);
  Recorder recorder;
  server.listen(recorder.callback());
  EXPECT_FALSE(server.isStopped());
}

TEST(HttpServerTest, ATakenPortIsRefusedByTheConstructor) {
  HTTPServer first(0, 1);
  EXPECT_THROW(HTTPServer(first.port(), 1), std::exception);
}

// A socket that lets others of its user share its port, as another server
// would hold it: joining it would hand that server part of this one's
// connections, so the port counts as taken.
TEST(HttpServerTest, APortOpenForSharingIsRefusedToo) {
  int const other = ::socket(AF_INET, SOCK_STREAM, 0);
  int const on = 1;
  ASSERT_EQ(::setsockopt(other, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on)), 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::listen(other, 8), 0);
  ASSERT_EQ(::getsockname(other, reinterpret_cast<sockaddr*>(&address), &length), 0);
  EXPECT_THROW(HTTPServer(ntohs(address.sin_port), 2), std::exception);
  ::close(other);
}

TEST(HttpServerTest, EveryPoolThreadListensOnThePort) {
  HTTPServer server(0, 3);
  EXPECT_EQ(countListeners({INADDR_LOOPBACK, server.port()}), 3u);
  EXPECT_EQ(countListeners({INADDR_LOOPBACK, 1}), 0u);
}

// A client that keeps to one CPU meets one pool thread, and a client on
// another CPU another thread: short exchanges do not wake a thread that
// has not served that client.
TEST(HttpServerTest, ConnectionsFromOneCpuMeetOneThread) {
  constexpr std::uint64_t kThreads = 4;
  cpu_set_t allowed;
  ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &allowed) && (cpus.empty() || cpu % kThreads != cpus[0] % kThreads)) {
      cpus.push_back(cpu);
    }
  }
  if (cpus.size() < 2) GTEST_SKIP() << "needs two CPUs";

  std::mutex mutex;
  std::set<std::thread::id> threads;
  RunningServer running(
      [&](HTTPRequest const&) {
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
        return HTTPResponse(200, {}, {'o'});
      },
      kThreads);
  auto const servedFrom = [&](int cpu) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    EXPECT_EQ(::sched_setaffinity(0, sizeof(one), &one), 0);
    {
      std::lock_guard<std::mutex> lock(mutex);
      threads.clear();
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(testing::post(running.port(), "x").status, 200);
    std::lock_guard<std::mutex> lock(mutex);
    return threads;
  };
  std::set<std::thread::id> const first = servedFrom(cpus[0]);
  std::set<std::thread::id> const second = servedFrom(cpus[1]);
  ::sched_setaffinity(0, sizeof(allowed), &allowed);
  EXPECT_EQ(first.size(), 1u);
  EXPECT_EQ(second.size(), 1u);
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace qor::lrplugin::http
