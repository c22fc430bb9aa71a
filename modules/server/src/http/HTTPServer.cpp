// The only unit that sees Boost.Asio and Boost.Beast.

#include "qor/lrplugin/http/HTTPServer.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/vector_body.hpp>
#include <boost/beast/http/write.hpp>

#include <linux/filter.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "CountedBody.hpp"
#include "HttpTexts.hpp"
#include "ImmediateSocket.hpp"
#include "PeerOwner.hpp"
#include "ServerLog.hpp"
#include "SideThread.hpp"
#include "qor/logging/RepeatLimit.hpp"

namespace qor::lrplugin::http {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = net::ip::tcp;
using Stream = beast::tcp_stream;
using Clock = std::chrono::steady_clock;
using detail::logError;
using detail::logInfo;

constexpr std::uint32_t HEADER_LIMIT = 8192;
constexpr std::size_t RECEIVE_BUFFER_LIMIT = 102400;

std::string _describe(beast::error_code const& error) {
  return texts::errorCode(error.value(), error.category().name(), error.message());
}

bool _equalIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A loopback name, alone or with ":" and the bound port.
bool _isLoopbackHost(std::string_view host, std::uint16_t port) {
  std::string const withPort = ":" + std::to_string(port);
  if (host.size() > withPort.size() && host.substr(host.size() - withPort.size()) == withPort) {
    host.remove_suffix(withPort.size());
  }
  return host == "127.0.0.1" || _equalIgnoringCase(host, "localhost");
}

// One connection's socket and the moment by which its pending read or write
// must be done. The time limits are kept by one sweep over all connections
// (SocketList::closeOverdue) instead of a timer armed and cancelled for each
// read and write, which cost more than the rest of a short exchange.
struct Exchange {
  Exchange(tcp::socket socket, bool awaitingRequest)
      : stream(std::move(socket)), awaitingRequest(awaitingRequest) {}

  void setDeadline(Clock::time_point deadline) {
    deadline_.store(deadline.time_since_epoch().count());
  }
  void clearDeadline() { deadline_.store(kNoDeadline); }
  bool isOverdue(Clock::time_point now) const {
    return deadline_.load() < now.time_since_epoch().count();
  }

  static constexpr Clock::rep kNoDeadline = std::numeric_limits<Clock::rep>::max();

  Stream stream;
  // Set by the sweep before it closes the socket, so the failed read or
  // write reports the timeout rather than the closing.
  std::atomic<bool> timedOut{false};
  // True until the whole request has been read: such a connection may be
  // refused to make room for a new one. Never again once the request is
  // whole: its answer is under way, perhaps from a worker.
  std::atomic<bool> awaitingRequest;
  // Set before its read is cancelled to make room: the client is answered
  // 503 (it may be one whose request is still on its way).
  std::atomic<bool> evicted{false};

 private:
  std::atomic<Clock::rep> deadline_{kNoDeadline};
};

// The open connections; stop() closes them, the sweep closes the overdue.
class SocketList {
 public:
  void add(std::shared_ptr<Exchange> exchange) {
    std::lock_guard<std::mutex> lock(mutex_);
    exchanges_.push_back(std::move(exchange));
  }
  // Takes out the entry of that connection; false when it is not listed.
  bool remove(Exchange const* exchange) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto const found =
        std::find_if(exchanges_.begin(), exchanges_.end(),
                     [exchange](auto const& entry) { return entry.get() == exchange; });
    if (found == exchanges_.end()) return false;
    exchanges_.erase(found);
    return true;
  }
  std::shared_ptr<Exchange> takeLast() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (exchanges_.empty()) return nullptr;
    std::shared_ptr<Exchange> last = std::move(exchanges_.back());
    exchanges_.pop_back();
    return last;
  }
  std::size_t size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return exchanges_.size();
  }
  // Ends, on its own loop, the read of the oldest connection still waiting
  // for its request, which is then refused; false when there is none.
  bool evictOldestWaiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto const& exchange : exchanges_) {
      if (!exchange->awaitingRequest.load() || exchange->timedOut.load()) continue;
      exchange->awaitingRequest.store(false);
      exchange->evicted.store(true);
      net::post(exchange->stream.get_executor(), [exchange] { exchange->stream.cancel(); });
      return true;
    }
    return false;
  }
  // Closes, on its own loop, every connection whose deadline has passed.
  void closeOverdue(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto const& exchange : exchanges_) {
      if (!exchange->isOverdue(now) || exchange->timedOut.exchange(true)) continue;
      net::post(exchange->stream.get_executor(), [exchange] { exchange->stream.close(); });
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<Exchange>> exchanges_;
};

// An error line of a kind a client can repeat at will, through its limit.
void _logThrottled(::qor::logging::RepeatLimit& limit, char const* function, int line,
                   std::string_view text, std::string const& more) {
  logError(limit, texts::kServerScope, function, line, text, more);
}

// The most connections when the limits name none: three quarters of the
// descriptor limit.
std::uint64_t _connectionLimit(std::uint64_t configured) {
  if (configured != 0) return configured;
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 4096;
  return std::max<std::uint64_t>(16, limit.rlim_cur - limit.rlim_cur / 4);
}

// Accept errors that mean "no room now" rather than a broken acceptor.
bool _isOutOfResources(beast::error_code const& error) {
  return error == net::error::no_descriptors || error == net::error::no_buffer_space ||
         error == net::error::no_memory || error.value() == ENFILE;
}

// How often the sweep looks for overdue connections: a fraction of the time
// limit, so a connection closes at most a quarter limit late.
Clock::duration _sweepPeriod(std::chrono::milliseconds requestTime) {
  return std::clamp<Clock::duration>(requestTime / 4, std::chrono::milliseconds(5),
                                     std::chrono::seconds(1));
}

}  // namespace

// An accepted socket that no connection has taken yet: closed with the
// object unless released.
class AcceptedSocket {
 public:
  explicit AcceptedSocket(int socket) : socket_(socket) {}
  AcceptedSocket(AcceptedSocket&& other) noexcept : socket_(other.release()) {}
  ~AcceptedSocket() {
    if (socket_ >= 0) ::close(socket_);
  }
  AcceptedSocket(AcceptedSocket const&) = delete;
  AcceptedSocket& operator=(AcceptedSocket const&) = delete;
  int get() const { return socket_; }
  int release() { return std::exchange(socket_, -1); }

 private:
  int socket_;
};

// A connection whose client's owner the /proc tables are to tell.
struct OwnerCheck {
  std::shared_ptr<AcceptedSocket> socket;
  LoopbackConnection ends;
  net::io_context* loop = nullptr;
  std::shared_ptr<HTTPServer::DeferredCallback const> callback;
};

// One listening socket of the shared port, served by one loop.
struct Listener {
  explicit Listener(net::io_context& loop) : loop(loop), acceptor(loop), pause(loop) {}

  net::io_context& loop;
  tcp::acceptor acceptor;
  // Waits before the next accept when the process is out of descriptors.
  net::steady_timer pause;
};

// The socket list outlives the event loop: destroying the loop destroys the
// handlers that still own connections, and a connection takes its socket out
// of the list as it goes.
class HTTPServer::ImplementationDetails
    : public std::enable_shared_from_this<HTTPServer::ImplementationDetails> {
 public:
  ImplementationDetails(std::uint16_t port, Limits limits, std::uint64_t threadCount)
      : limits(limits),
        maxConnections(_connectionLimit(limits.maxConnections)),
        bodies(limits.maxBodiesInFlight, limits.smallBodiesShare, limits.smallBodyBytes,
               limits.uncountedBodyBytes),
        loops(_loops(threadCount)),
        sweep(*loops.front()) {
    boundPort = _freePort(port);
    localEndpoint = tcp::endpoint(net::ip::make_address_v4(kLoopback), boundPort);
    for (auto const& loop : loops) {
      auto& listener = *listeners.emplace_back(std::make_unique<Listener>(*loop));
      listener.acceptor.open(localEndpoint.protocol());
      listener.acceptor.set_option(net::socket_base::reuse_address(true));
      _sharePort(listener.acceptor);
      listener.acceptor.bind(localEndpoint);
      listener.acceptor.listen(net::socket_base::max_listen_connections);
    }
    _preferTheSendersCpu(*listeners.front());
    // Another process of this user may have bound the port the same way
    // between the plain bind and ours, and would then share its connections.
    std::optional<std::size_t> const found =
        countListeners({localEndpoint.address().to_v4().to_uint(), boundPort});
    if (found && *found != listeners.size()) {
      throw std::runtime_error(texts::listenersOnPort(boundPort, *found, listeners.size()));
    }
  }

  // Set by stop() and never cleared; read by every loop.
  std::atomic<bool> stopped{false};
  SocketList sockets;
  Limits limits;
  std::uint64_t maxConnections;
  std::uint16_t boundPort = 0;
  // The listening address, which is every accepted connection's local end.
  tcp::endpoint localEndpoint;
  BodiesInFlight bodies;
  ::qor::logging::RepeatLimit acceptLog;
  ::qor::logging::RepeatLimit refusedLog;
  ::qor::logging::RepeatLimit evictedLog;
  ::qor::logging::RepeatLimit exchangeLog;

  // Keeps every loop running while nothing is to be done, until stop().
  void keepLoopsRunning() {
    for (auto const& loop : loops) keepRunning.emplace_back(loop->get_executor());
  }

  // Closes the overdue connections now and then while any is listed: the
  // sweep's timer runs only then, so that an idle server does not wake for
  // it. Called after a connection was listed, from any loop.
  void watchDeadlines() {
    if (sweeping.exchange(true)) return;
    net::post(sweep.get_executor(), [this] { armSweep(); });
  }

  // One event loop per pool thread, each run by its own thread alone, and a
  // listening socket for each: the kernel hands every new connection to one
  // of the sockets, and all steps of that connection run on the loop that
  // accepted it, so no thread wakes another for its work (waking a thread
  // costs more than a whole short exchange).
  std::vector<std::unique_ptr<net::io_context>> loops;
  std::vector<std::unique_ptr<Listener>> listeners;
  // Guarded by keepRunningMutex; filled by listen(), emptied by stop().
  std::mutex keepRunningMutex;
  std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
  net::steady_timer sweep;
  // True while the sweep's timer runs or is about to.
  std::atomic<bool> sweeping{false};

  // Accepted connections whose client's owner only the /proc tables can
  // tell (where the socket diagnostics cannot be asked), waiting for the
  // next reading of the tables, which answers all that wait by then.
  std::mutex ownerChecksMutex;
  std::vector<OwnerCheck> ownerChecks;
  // Reads the tables (declared after everything its work touches, so it
  // ends first).
  SideThread tableReader;
  // Hands large bodies to the callback.
  SideThread largeBodies;

 private:
  void armSweep() {
    if (stopped.load()) return;
    sweep.expires_after(_sweepPeriod(limits.requestTime));
    sweep.async_wait([this](beast::error_code error) {
      if (error || stopped.load()) return;
      sockets.closeOverdue(Clock::now());
      if (sockets.size() == 0) {
        sweeping.store(false);
        // A connection listed meanwhile saw the sweep still running.
        if (sockets.size() == 0 || sweeping.exchange(true)) return;
      }
      armSweep();
    });
  }

  static constexpr char kLoopback[] = "127.0.0.1";

  // Lets further sockets of this user bind the same port (the constructor
  // then checks that only this server's did).
  static void _sharePort(tcp::acceptor& acceptor) {
    int const on = 1;
    if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on)) != 0) {
      throw beast::system_error(beast::error_code(errno, beast::system_category()),
                                "setsockopt SO_REUSEPORT");
    }
  }

  static std::vector<std::unique_ptr<net::io_context>> _loops(std::uint64_t threadCount) {
    std::vector<std::unique_ptr<net::io_context>> loops;
    for (std::uint64_t i = 0; i < std::max<std::uint64_t>(threadCount, 1); ++i) {
      loops.push_back(std::make_unique<net::io_context>(1));
    }
    return loops;
  }

  // Hands a new connection to the socket of the loop numbered like the CPU
  // the client's side ran on (modulo the loops): a client that keeps to a
  // CPU keeps meeting the same thread, whose cache is warm and which the
  // scheduler keeps near it. Without it the kernel picks by a hash of the
  // addresses, which spreads one client's connections over every thread.
  void _preferTheSendersCpu(Listener& listener) {
    sock_filter code[] = {
        {BPF_LD | BPF_W | BPF_ABS, 0, 0, static_cast<std::uint32_t>(SKF_AD_OFF + SKF_AD_CPU)},
        {BPF_ALU | BPF_MOD | BPF_K, 0, 0, static_cast<std::uint32_t>(loops.size())},
        {BPF_RET | BPF_A, 0, 0, 0},
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    // Only a preference: where the kernel refuses it, the hash decides.
    ::setsockopt(listener.acceptor.native_handle(), SOL_SOCKET, SO_ATTACH_REUSEPORT_CBPF, &program,
                 sizeof(program));
  }

  // The port to share (a free one for 0), checked by a plain bind: it fails
  // while anything listens there, also a group of sockets sharing the port,
  // which a shared bind of the same user would silently join.
  std::uint16_t _freePort(std::uint16_t port) {
    tcp::acceptor probe(*loops.front());
    tcp::endpoint const endpoint(net::ip::make_address_v4(kLoopback), port);
    probe.open(endpoint.protocol());
    probe.set_option(net::socket_base::reuse_address(true));
    probe.bind(endpoint);
    return probe.local_endpoint().port();
  }
};

namespace {

using Implementation = HTTPServer::ImplementationDetails;
using Callback = HTTPServer::DeferredCallback;
using Response = bhttp::response<bhttp::vector_body<unsigned char>>;

// One exchange: read one request, answer it, close. Its steps run on the
// loop that accepted it, whose one thread runs them one at a time. Each step
// first reads or writes what it can at once; only when it has to wait does
// the connection join the loop (see ImmediateSocket), and from then on the
// sweep and stop() may close it.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  // Takes the accepted, non-blocking socket.
  HttpConnection(std::shared_ptr<Implementation> implementation, net::io_context& loop, int socket,
                 std::shared_ptr<Callback const> callback)
      : implementation_(std::move(implementation)),
        loop_(loop),
        socket_(socket),
        buffer_(RECEIVE_BUFFER_LIMIT),
        callback_(std::move(callback)) {
    bodyShare_.all = &implementation_->bodies;
  }

  virtual ~HttpConnection() {
    close();
    if (exchange_ != nullptr) implementation_->sockets.remove(exchange_.get());
    if (socket_ >= 0) ::close(socket_);
  }

  // Reads the request; called on the connection's loop.
  void handleConnection() { readHeader(); }

 private:
  void readHeader() {
    parser_.emplace();
    parser_->header_limit(HEADER_LIMIT);
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    beast::error_code error;
    ImmediateSocket now(descriptor());
    bhttp::read_header(now, buffer_, *parser_, error);
    if (error != net::error::would_block) return handleHeader(error);
    if (!joinLoop(Waiting::kForRequest)) return;
    exchange_->setDeadline(Clock::now() + implementation_->limits.requestTime);
    bhttp::async_read_header(exchange_->stream, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code error, std::size_t) {
                               self->guarded([&] { self->handleHeader(error); });
                             });
  }

  // The body under the time limit the header began, or under a new one
  // when the header came at once.
  void readBody() {
    beast::error_code error;
    ImmediateSocket now(descriptor());
    bhttp::read(now, buffer_, *parser_, error);
    if (error != net::error::would_block) return handleRequest(error);
    bool const limitRunning = exchange_ != nullptr;
    if (!joinLoop(Waiting::kForRequest)) return;
    if (!limitRunning) exchange_->setDeadline(Clock::now() + implementation_->limits.requestTime);
    bhttp::async_read(exchange_->stream, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        self->guarded([&] { self->handleRequest(error); });
                      });
  }

  // The connection's socket, whether or not it has joined the loop (-1 once
  // the loop closed it).
  int descriptor() const {
    return exchange_ != nullptr ? exchange_->stream.socket().native_handle() : socket_;
  }

  enum class Waiting { kForRequest, kForAnswer };

  // From here the exchange may wait: its socket joins the loop's reactor
  // and the list that the sweep and stop() close from. False when the server
  // has stopped: stop() sets its flag before it empties the list, so a
  // connection listed after that is seen here.
  bool joinLoop(Waiting waiting) {
    if (exchange_ == nullptr) {
      tcp::socket socket(loop_);
      // Where this throws, the descriptor is still the connection's own.
      socket.assign(tcp::v4(), socket_);
      socket_ = -1;
      exchange_ = std::make_shared<Exchange>(std::move(socket), waiting == Waiting::kForRequest);
      implementation_->sockets.add(exchange_);
      implementation_->watchDeadlines();
    }
    return !implementation_->stopped.load();
  }

  void handleHeader(beast::error_code const& error) {
    if (error) return readFailed(error);
    if (implementation_->stopped.load()) return;
    auto const& header = parser_->get();
    auto const host = header.find(bhttp::field::host);
    if (header.count(bhttp::field::host) != 1 ||
        !_isLoopbackHost(host->value(), implementation_->boundPort)) {
      logError(texts::kServerScope, "handleRequest", __LINE__, texts::kRefusedHost,
               std::string(host != header.end() ? host->value() : "") + "\"");
      return answerError(bhttp::status::forbidden, texts::kForbidden);
    }
    if (auto const origin = header.find(bhttp::field::origin); origin != header.end()) {
      logError(texts::kServerScope, "handleRequest", __LINE__, texts::kRefusedOrigin,
               std::string(origin->value()) + "\"");
      return answerError(bhttp::status::forbidden, texts::kForbidden);
    }
    std::uint64_t const limit = implementation_->limits.maxBodyBytes;
    if (parser_->content_length().value_or(0) > limit) return refuseSize();
    parser_->body_limit(limit);
    parser_->get().body().share = &bodyShare_;
    readBody();
  }

  void handleRequest(beast::error_code const& error) {
    if (error == bhttp::error::body_limit) return refuseSize();
    if (error == CountedBody::noRoom()) return refuseBusy();
    if (error) return readFailed(error);
    if (implementation_->stopped.load()) return;
    // The answer may take as long as the request takes; write() sets a
    // new limit.
    if (exchange_ != nullptr) {
      exchange_->clearDeadline();
      exchange_->awaitingRequest.store(false);
    }
    bhttp::request<CountedBody> request = parser_->release();
    response_.version(request.version());
    response_.keep_alive(false);
    if (request.method() != bhttp::verb::post) {
      response_.result(bhttp::status::not_implemented);
      return write();
    }
    std::string_view target = request.target();
    if (!target.empty()) target.remove_prefix(1);
    if (request.body().text.size() > implementation_->limits.bodyOffLoopBytes) {
      // Decoding and parsing a large body takes long: meanwhile the loop
      // answers its other connections.
      if (!joinLoop(Waiting::kForAnswer)) return;
      implementation_->largeBodies.post([self = shared_from_this(), target = std::string(target),
                                         body = std::move(request.body())]() mutable {
        self->guarded([&] {
          if (self->implementation_->stopped.load()) return;
          self->callBack(std::move(target), std::move(body.text));
        });
      });
      return;
    }
    callBack(std::string(target), std::move(request.body().text));
    // An answer still to come waits for a worker: meanwhile stop() must be
    // able to close the connection.
    if (!replied_.load()) joinLoop(Waiting::kForAnswer);
  }

  // Hands the request to the callback; an exception that leaves it is
  // answered 500.
  void callBack(std::string target, std::string body) {
    HTTPRequest const call(HTTPRequest::METHOD_POST, std::move(target), {}, std::move(body), 10000,
                           30000);
    try {
      if (callback_ == nullptr || !*callback_) throw std::bad_function_call();
      (*callback_)(call, [self = shared_from_this()](HTTPResponse answer) {
        self->reply(std::move(answer));
      });
    } catch (std::exception const& e) {
      logError(texts::kServerScope, "handleRequest", __LINE__, texts::kCallbackException, e.what());
      reply(HTTPResponse(
          500, {{"connection", "close"}, {"content-type", "text/html"}},
          HTTPResponse::Payload(texts::kCallbackFailed.begin(), texts::kCallbackFailed.end())));
    }
  }

  // The first answer is written on the connection's loop: at once when
  // called there, else posted to it; later ones are dropped.
  void reply(HTTPResponse answer) {
    if (replied_.exchange(true)) return;
    // After stop() the connection is closed, and its loop may have ended.
    if (implementation_->stopped.load()) return;
    net::dispatch(loop_.get_executor(),
                  [self = shared_from_this(), answer = std::move(answer)]() mutable {
                    self->guarded([&] { self->writeAnswer(answer); });
                  });
  }

  void writeAnswer(HTTPResponse& answer) {
    // Refuses a status of 1000 or more (guarded() logs it and closes).
    response_.result(static_cast<unsigned>(answer.getStatus()));
    for (auto const& [name, value] : answer.getHeaders()) response_.set(name, value);
    response_.body() = answer.getPayload();
    write();
  }

  void refuseBusy() {
    _logThrottled(implementation_->exchangeLog, "handleRequest", __LINE__, texts::kRefusedBusy,
                  std::to_string(implementation_->limits.maxBodiesInFlight));
    answerError(bhttp::status::service_unavailable, texts::kServiceUnavailable);
  }

  void refuseSize() {
    logError(texts::kServerScope, "handleRequest", __LINE__, texts::kRefusedSize,
             std::to_string(implementation_->limits.maxBodyBytes));
    answerError(bhttp::status::payload_too_large, texts::kPayloadTooLarge);
  }

  void answerError(bhttp::status status, std::string_view text) {
    if (exchange_ != nullptr) exchange_->awaitingRequest.store(false);
    replied_.store(true);
    response_.version(parser_->get().version());
    response_.keep_alive(false);
    response_.result(status);
    response_.set("connection", texts::kClose);
    response_.set("content-type", texts::kTextContentType);
    response_.body().assign(text.begin(), text.end());
    write();
  }

  void write() {
    response_.content_length(response_.body().size());
    serializer_.emplace(response_);
    beast::error_code error;
    ImmediateSocket now(descriptor());
    bhttp::write(now, *serializer_, error);
    if (error != net::error::would_block) return wrote(error);
    if (!joinLoop(Waiting::kForAnswer)) return;
    exchange_->setDeadline(Clock::now() + implementation_->limits.requestTime);
    bhttp::async_write(
        exchange_->stream, *serializer_,
        [self = shared_from_this()](beast::error_code error, std::size_t) { self->wrote(error); });
  }

  void wrote(beast::error_code const& error) {
    if (error) {
      _logThrottled(implementation_->exchangeLog, "handleRequest", __LINE__, texts::kWriteError,
                    failure(error));
    }
    // Whoever still holds a reply must not keep the connection open.
    close();
  }

  // Ends the sending side (the socket itself closes with the connection);
  // when that fails, logs it and closes the socket. Once only.
  void close() noexcept {
    if (std::exchange(closed_, true)) return;
    // Before the client sees the end: its next request may count on the
    // share of this body.
    bodyShare_.giveBack();
    try {
      if (exchange_ == nullptr) {
        if (::shutdown(socket_, SHUT_WR) != 0) {
          logInfo(std::string(texts::kShutdownFailed) +
                  _describe(beast::error_code(errno, beast::system_category())));
        }
        return;
      }
      beast::error_code error;
      auto& socket = exchange_->stream.socket();
      if (socket.is_open()) {
        socket.shutdown(tcp::socket::shutdown_send, error);
        if (error) logInfo(std::string(texts::kShutdownFailed) + _describe(error));
      }
      if (error && socket.is_open()) {
        logInfo(texts::kForceClose);
        socket.close(error);
      }
    } catch (std::exception const& e) {
      logInfo(std::string(texts::kShutdownException) + e.what());
    }
  }

  void readFailed(beast::error_code const& error) {
    if (exchange_ != nullptr && exchange_->evicted.load()) {
      return answerError(bhttp::status::service_unavailable, texts::kServiceUnavailable);
    }
    _logThrottled(implementation_->exchangeLog, "handleRequest", __LINE__, texts::kReadError,
                  failure(error));
  }

  // What went wrong with a read or write: the time limit when the sweep
  // closed the socket, else the error itself.
  std::string failure(beast::error_code const& error) const {
    if (exchange_ != nullptr && exchange_->timedOut.load()) {
      return beast::error_code(beast::error::timeout).message();
    }
    return error.message();
  }

  // Any exception of one step ends this exchange only: logged, and the
  // connection closes when its last handle goes.
  template <class Step>
  void guarded(Step&& step) noexcept {
    try {
      step();
    } catch (std::exception const& e) {
      logError(texts::kServerScope, "handleRequest", __LINE__, texts::kExchangeException, e.what());
    } catch (...) {
      logError(texts::kServerScope, "handleRequest", __LINE__, texts::kExchangeException,
               "(non standard exception)");
    }
  }

  // Shared: a worker may hold the connection's reply past the server's end.
  std::shared_ptr<Implementation> implementation_;
  net::io_context& loop_;
  // The socket until it joins the loop, then -1 and the exchange's.
  int socket_;
  std::shared_ptr<Exchange> exchange_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<CountedBody>> parser_;
  Response response_;
  std::optional<bhttp::response_serializer<bhttp::vector_body<unsigned char>>> serializer_;
  std::shared_ptr<Callback const> callback_;
  std::atomic<bool> replied_{false};
  BodyShare bodyShare_;
  bool closed_ = false;
};

// Any exception of opening one connection costs that connection only.
template <class Step>
void _logExceptions(Implementation& implementation, Step&& step) noexcept {
  try {
    step();
  } catch (std::exception const& e) {
    _logThrottled(implementation.exchangeLog, "operator()", __LINE__, texts::kExchangeException,
                  e.what());
  } catch (...) {
    _logThrottled(implementation.exchangeLog, "operator()", __LINE__, texts::kExchangeException,
                  "(non standard exception)");
  }
}

// Opens the exchange of an accepted connection whose client socket belongs
// to `owner` (none: it has gone, or was not found) when that is this
// process's user, or else refuses it, closing the socket.
void _openIfOwn(Implementation& implementation, net::io_context& loop, AcceptedSocket& socket,
                std::uint16_t clientPort, std::shared_ptr<Callback const> const& callback,
                std::optional<uid_t> owner) {
  // The process never changes its user; asked once, not per connection.
  static uid_t const self = ::geteuid();
  if (!owner || *owner != self) {
    _logThrottled(implementation.refusedLog, "operator()", __LINE__, texts::kRefusedPeer,
                  std::to_string(clientPort) + std::string(texts::kOfUser) +
                      (owner ? std::to_string(*owner) : std::string("?")));
    return;
  }
  auto connection = std::make_shared<HttpConnection>(implementation.shared_from_this(), loop,
                                                     socket.get(), callback);
  socket.release();
  connection->handleConnection();
}

// On the table reader's thread: one reading of the /proc tables for every
// connection that waits for it; each then goes on on its own loop.
void _readOwnerTables(Implementation& implementation) noexcept {
  _logExceptions(implementation, [&] {
    std::vector<OwnerCheck> checks;
    {
      std::lock_guard<std::mutex> lock(implementation.ownerChecksMutex);
      checks.swap(implementation.ownerChecks);
    }
    std::vector<LoopbackConnection> ends;
    ends.reserve(checks.size());
    for (OwnerCheck const& check : checks) ends.push_back(check.ends);
    std::vector<std::optional<uid_t>> const owners = clientOwnersFromProc(ends);
    for (std::size_t i = 0; i < checks.size(); ++i) {
      net::post(*checks[i].loop,
                [&implementation, check = std::move(checks[i]), owner = owners[i]] {
                  if (implementation.stopped.load()) return;
                  _logExceptions(implementation, [&] {
                    _openIfOwn(implementation, *check.loop, *check.socket, check.ends.client.port,
                               check.callback, owner);
                  });
                });
    }
  });
}

// Opens the exchange of an accepted connection whose client socket is this
// process's user's, or refuses it; takes the socket. The kernel's socket
// diagnostics tell the client's owner in two system calls, also when the
// client has already gone; only where they cannot be asked do the /proc
// tables tell it, read on a thread of their own and once for all the
// connections that wait by then, as a reading takes tens of milliseconds
// when the tables are long (which any local user can make them).
void _admit(Implementation& implementation, net::io_context& loop, int socket,
            sockaddr_in const& peer, std::shared_ptr<Callback const> const& callback) {
  AcceptedSocket accepted(socket);
  std::uint16_t const clientPort = ntohs(peer.sin_port);
  // A connection that is not between two loopback addresses is never
  // this user's client.
  if (peer.sin_family != AF_INET) {
    return _openIfOwn(implementation, loop, accepted, clientPort, callback, std::nullopt);
  }
  LoopbackConnection const ends{
      {ntohl(peer.sin_addr.s_addr), clientPort},
      {implementation.localEndpoint.address().to_v4().to_uint(), implementation.boundPort}};
  DiagnosedClient const diagnosed = diagnoseClient(ends);
  if (diagnosed.state != DiagnosedClient::State::kUnknown) {
    return _openIfOwn(implementation, loop, accepted, clientPort, callback,
                      diagnosed.state == DiagnosedClient::State::kOwned
                          ? std::optional<uid_t>(diagnosed.owner)
                          : std::nullopt);
  }
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(implementation.ownerChecksMutex);
    first = implementation.ownerChecks.empty();
    implementation.ownerChecks.push_back(
        {std::make_shared<AcceptedSocket>(std::move(accepted)), ends, &loop, callback});
  }
  if (first) {
    implementation.tableReader.post([&implementation] { _readOwnerTables(implementation); });
  }
}

void _accept(Implementation& implementation, Listener& listener,
             std::shared_ptr<Callback const> const& callback);

// Waits a little before accepting again, so that the accept loop never
// spins while there is no room.
void _pauseAccepting(Implementation& implementation, Listener& listener,
                     std::shared_ptr<Callback const> const& callback) {
  listener.pause.expires_after(std::chrono::milliseconds(20));
  listener.pause.async_wait([&implementation, &listener, callback](beast::error_code error) {
    if (!error && !implementation.stopped.load()) _accept(implementation, listener, callback);
  });
}

// Whether a connection waits to be accepted.
bool _connectionQueued(Listener& listener) {
  pollfd listening{listener.acceptor.native_handle(), POLLIN, 0};
  return ::poll(&listening, 1, /*timeout=*/0) > 0;
}

// Makes room for one more connection by refusing the one that has waited
// longest for its request; false when no connection waits for its request.
bool _makeRoom(Implementation& implementation) {
  if (!implementation.sockets.evictOldestWaiting()) return false;
  _logThrottled(implementation.evictedLog, "operator()", __LINE__, texts::kEvicted,
                std::to_string(implementation.sockets.size()));
  return true;
}

// Waits on the listener's loop for connections to take.
void _awaitConnections(Implementation& implementation, Listener& listener,
                       std::shared_ptr<Callback const> const& callback) {
  listener.acceptor.async_wait(
      tcp::acceptor::wait_read, [&implementation, &listener, callback](beast::error_code error) {
        if (error == net::error::operation_aborted || implementation.stopped.load()) return;
        if (error) {
          _logThrottled(implementation.acceptLog, "operator()", __LINE__, texts::kAcceptError,
                        _describe(error));
        }
        _accept(implementation, listener, callback);
      });
}

// Takes the connections waiting on the listening socket (a bounded number
// at a time, so that a flood cannot hold the loop), each non-blocking from
// the start, until none is left; then waits for the next.
void _accept(Implementation& implementation, Listener& listener,
             std::shared_ptr<Callback const> const& callback) {
  constexpr int kAtOnce = 16;
  for (int taken = 0; taken < kAtOnce && !implementation.stopped.load(); ++taken) {
    // At the limit a new connection waits in the listening socket's queue
    // until an exchange ends, unless one waiting for its request can go (a
    // closed one leaves the list once its loop has run its handler).
    if (implementation.sockets.size() >= implementation.maxConnections) {
      if (!_connectionQueued(listener)) break;
      if (!_makeRoom(implementation)) return _pauseAccepting(implementation, listener, callback);
    }
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    int const socket =
        ::accept4(listener.acceptor.native_handle(), reinterpret_cast<sockaddr*>(&peer), &length,
                  SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
      beast::error_code const error(errno, beast::system_category());
      if (error == net::error::would_block) break;
      // The client gave up before it was taken.
      if (error == net::error::interrupted || error == net::error::connection_aborted) continue;
      _logThrottled(implementation.acceptLog, "operator()", __LINE__, texts::kAcceptError,
                    _describe(error));
      if (_isOutOfResources(error)) {
        _makeRoom(implementation);
        return _pauseAccepting(implementation, listener, callback);
      }
      break;
    }
    _logExceptions(implementation,
                   [&] { _admit(implementation, listener.loop, socket, peer, callback); });
  }
  if (!implementation.stopped.load()) _awaitConnections(implementation, listener, callback);
}

}  // namespace

HTTPServer::HTTPServer(std::uint16_t port, std::uint64_t threadCount)
    : HTTPServer(port, threadCount, Limits{}) {}

HTTPServer::HTTPServer(std::uint16_t port, std::uint64_t threadCount, Limits limits)
    : implementation_(std::make_shared<ImplementationDetails>(port, limits, threadCount)),
      threadCount_(threadCount) {}

HTTPServer::~HTTPServer() {
  stop();
  // Answers posted after the loops ended wait in them, each holding its
  // connection and through it these parts: running them now (they find
  // their sockets closed) lets the parts go with the last connection.
  for (auto const& loop : implementation_->loops) {
    loop->restart();
    loop->poll();
  }
}

std::uint16_t HTTPServer::port() const { return implementation_->boundPort; }

bool HTTPServer::isStopped() const { return implementation_->stopped.load(); }

void HTTPServer::listen(Callback callback) {
  listen(
      DeferredCallback([callback = std::move(callback)](HTTPRequest const& request, Reply reply) {
        if (!callback) throw std::bad_function_call();
        reply(callback(request));
      }));
}

void HTTPServer::listen(DeferredCallback callback) {
  if (threadCount_ == 0) return;
  {
    // stop() sets the flag before it takes the mutex: either this sees it,
    // or stop() sees the guards it must release.
    std::lock_guard<std::mutex> lock(implementation_->keepRunningMutex);
    if (isStopped()) return;
    implementation_->keepLoopsRunning();
  }
  auto const shared = std::make_shared<DeferredCallback const>(std::move(callback));
  for (auto const& listener : implementation_->listeners) {
    _awaitConnections(*implementation_, *listener, shared);
  }

  std::vector<std::thread> threads;
  threads.reserve(threadCount_);
  for (std::uint64_t i = 0; i < threadCount_; ++i) {
    threads.emplace_back([this, &loop = *implementation_->loops[i]] {
      // A handler's exception leaves run() (an allocation failure inside a
      // read, say): that exchange is lost, the thread goes on serving.
      for (;;) {
        try {
          loop.run();
          return;
        } catch (std::exception const& e) {
          _logThrottled(implementation_->exchangeLog, "operator()", __LINE__, texts::kRunException,
                        e.what());
        } catch (...) {
          _logThrottled(implementation_->exchangeLog, "operator()", __LINE__, texts::kRunException,
                        "(non standard exception)");
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

void HTTPServer::stop() {
  implementation_->stopped.store(true);
  auto& implementation = *implementation_;
  while (std::shared_ptr<Exchange> exchange = implementation.sockets.takeLast()) {
    net::post(exchange->stream.get_executor(), [exchange] { exchange->stream.close(); });
  }
  // Work waiting beside the loops is dropped, and with it the connections
  // it holds.
  implementation.largeBodies.stop();
  implementation.tableReader.stop();
  std::vector<OwnerCheck> unchecked;
  {
    std::lock_guard<std::mutex> lock(implementation.ownerChecksMutex);
    unchecked.swap(implementation.ownerChecks);
  }
  net::post(implementation.sweep.get_executor(),
            [&implementation] { implementation.sweep.cancel(); });
  for (auto const& listener : implementation.listeners) {
    net::post(listener->loop, [&listener = *listener] {
      beast::error_code ignored;
      listener.acceptor.cancel(ignored);
      listener.pause.cancel();
    });
  }
  // Each loop ends once its last connection has gone.
  std::lock_guard<std::mutex> lock(implementation.keepRunningMutex);
  implementation.keepRunning.clear();
}

}  // namespace qor::lrplugin::http
