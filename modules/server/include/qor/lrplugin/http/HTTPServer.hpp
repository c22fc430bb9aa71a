#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "qor/lrplugin/http/HttpMessages.hpp"

namespace qor::lrplugin::http {

// The HTTP transport of the server: listens on 127.0.0.1 only, reads exactly
// one request per connection, hands a POST to the callback, writes what the
// callback returns and closes the connection. Before the callback it refuses,
// with the error-text headers:
//   403 "Forbidden."          a Host header that is missing or other than
//                             "127.0.0.1" or "localhost" (either may carry
//                             ":" + the bound port), or any Origin header
//                             (a browser page must not reach the server);
//   413 "Payload too large."  a body longer than Limits::maxBodyBytes;
//   503 "Service unavailable."  a body whose bytes, as they arrive, would
//                             take the bodies being read together past
//                             Limits::maxBodiesInFlight (a large body past
//                             it less Limits::smallBodiesShare); never one
//                             of at most Limits::uncountedBodyBytes, such
//                             as every control request's;
// and a method other than POST gets 501 with an empty body. A request that is
// not whole within Limits::requestTime is closed without an answer, as is any
// request whose read fails (both logged). The header may be 8,192 bytes long.
//
// Only the server's own user may talk to it: a connection whose client
// socket belongs to another user, or has already gone, is closed at accept,
// unanswered (logged). The check costs two system calls per connection (the
// kernel's socket diagnostics); where those cannot be asked, the /proc
// socket tables are read on a thread of their own, once for all the
// connections accepted meanwhile.
//
// One bad exchange never costs more than its own connection: every failure of
// reading, the callback, the answer or the writing is logged and closes that
// connection; the pool threads keep serving, also when the networking library
// itself throws (an allocation failure inside a read, say). The connections
// stay below Limits::maxConnections: at it, and when the process runs out
// of descriptors, the connection that has waited longest for its request is
// answered 503 and closed to make room; with none such, accepting pauses
// briefly and new connections wait in the listening socket's queue. A
// connection whose request is whole (answered, or waiting for its answer)
// is never closed to make room. A body longer than Limits::bodyOffLoopBytes is handed to the
// callback on a thread beside the loops, so that decoding it does not hold
// their other connections. Repeated log lines of one kind are thinned to a
// few per ten seconds.
//
// Only this class's source file sees the networking library.
class HTTPServer {
 public:
  // Answers in the call.
  using Callback = std::function<HTTPResponse(HTTPRequest const&)>;
  // Writes the answer of one exchange; may be called from any thread, and
  // kept and called also after the server has stopped or gone (the answer
  // is then dropped: stop() closed its connection). Calls after the first
  // are ignored.
  using Reply = std::function<void(HTTPResponse)>;
  // Answers later through the reply, so that no thread waits for an answer.
  // An exception that leaves it before it replied is answered 500.
  using DeferredCallback = std::function<void(HTTPRequest const&, Reply)>;

  struct Limits {
    // The largest body accepted (256 MiB).
    std::uint64_t maxBodyBytes = 256ull << 20;
    // The largest sum of the bytes that the bodies being read hold at once
    // (512 MiB), counted as they arrive and held until each exchange ends.
    std::uint64_t maxBodiesInFlight = 512ull << 20;
    // Of maxBodiesInFlight, the part that only small bodies may take
    // (16 MiB): slow uploads of large bodies cannot keep out control
    // requests such as GetStatus.
    std::uint64_t smallBodiesShare = 16ull << 20;
    // A small body: declared, or without a declared length read so far, at
    // most this long (64 KiB).
    std::uint64_t smallBodyBytes = 64ull << 10;
    // A body declared, or without a declared length read so far, at most
    // this long (1 KiB) takes nothing from maxBodiesInFlight, so that no
    // slow uploads keep out control requests such as GetStatus (whose
    // bodies are 6 to 16 bytes): such bodies together hold at most
    // maxConnections times this, a fraction of what the connections'
    // headers may hold.
    std::uint64_t uncountedBodyBytes = 1ull << 10;
    // How long reading one whole request may take.
    std::chrono::milliseconds requestTime{30000};
    // The most connections open at once; 0: three quarters of the process's
    // descriptor limit, leaving the rest to the databases, logs and photos.
    std::uint64_t maxConnections = 0;
    // A longer body (1 MiB) is handed to the callback on a thread beside the
    // loops.
    std::uint64_t bodyOffLoopBytes = 1ull << 20;
  };

  // Binds 127.0.0.1:port (port 0: a free port, see port()) with the
  // reuse-address option and listens with the system's largest backlog.
  // Throws the networking library's system error (a std::exception) when
  // the port is taken or the address is not available.
  HTTPServer(std::uint16_t port, std::uint64_t threadCount);
  HTTPServer(std::uint16_t port, std::uint64_t threadCount, Limits limits);
  // Stops; runs after listen() has returned (or was never called).
  ~HTTPServer();
  HTTPServer(HTTPServer const&) = delete;
  HTTPServer& operator=(HTTPServer const&) = delete;

  // Serves on threadCount pool threads until stop(); blocks until every pool
  // thread has ended. Returns at once with a thread count of 0 or after
  // stop(). An exception out of the networking library is logged and costs
  // only the exchange it came from.
  void listen(Callback callback);
  void listen(DeferredCallback callback);

  // Makes listen() return: no new connection is accepted, open connections
  // are closed through their own strands (a running exchange finishes first).
  // May be called from any thread, also before or during listen(); returns
  // without waiting.
  void stop();

  bool isStopped() const;
  // The bound port.
  std::uint16_t port() const;

  class ImplementationDetails;

 private:
  // Shared with the connections: a worker may hold a reply past the
  // server's end.
  std::shared_ptr<ImplementationDetails> implementation_;
  std::uint64_t threadCount_;
};

}  // namespace qor::lrplugin::http
