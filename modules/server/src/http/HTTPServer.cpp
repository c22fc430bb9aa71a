// The only unit that sees Boost.Asio and Boost.Beast.

#include "qor/lrplugin/http/HTTPServer.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/vector_body.hpp>
#include <boost/beast/http/write.hpp>

#include "HttpTexts.hpp"
#include "ServerLog.hpp"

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
  return std::to_string(error.value()) + texts::kCategory + error.category().name() +
         texts::kCategoryEnd + error.message();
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
  explicit Exchange(tcp::socket socket) : stream(std::move(socket)) {}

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
  // Closes, on its own strand, every connection whose deadline has passed.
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

// How often the sweep looks for overdue connections: a fraction of the time
// limit, so a connection closes at most a quarter limit late.
Clock::duration _sweepPeriod(std::chrono::milliseconds requestTime) {
  return std::clamp<Clock::duration>(requestTime / 4, std::chrono::milliseconds(5),
                                     std::chrono::seconds(1));
}

}  // namespace

// The socket list outlives the event loop: destroying the loop destroys the
// handlers that still own connections, and a connection takes its socket out
// of the list as it goes.
class HTTPServer::ImplementationDetails {
 public:
  ImplementationDetails(std::uint16_t port, Limits limits)
      : limits(limits), acceptor(net::make_strand(context)), sweep(net::make_strand(context)) {
    tcp::endpoint const endpoint(net::ip::make_address("127.0.0.1"), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(net::socket_base::max_listen_connections);
    boundPort = acceptor.local_endpoint().port();
  }

  SocketList sockets;
  Limits limits;
  std::uint16_t boundPort = 0;
  net::io_context context;
  tcp::acceptor acceptor;
  net::steady_timer sweep;
};

namespace {

using Implementation = HTTPServer::ImplementationDetails;
using Callback = HTTPServer::Callback;
using Response = bhttp::response<bhttp::vector_body<unsigned char>>;

// One exchange: read one request, answer it, close. Its steps run on the
// socket's strand, never two at once.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(HTTPServer& server, Implementation& implementation, tcp::socket socket,
                 std::shared_ptr<Callback const> callback)
      : server_(server),
        implementation_(implementation),
        exchange_(std::make_shared<Exchange>(std::move(socket))),
        buffer_(RECEIVE_BUFFER_LIMIT),
        callback_(std::move(callback)) {
    implementation_.sockets.add(exchange_);
  }

  virtual ~HttpConnection() {
    try {
      beast::error_code error;
      auto& socket = exchange_->stream.socket();
      if (socket.is_open()) {
        socket.shutdown(tcp::socket::shutdown_send, error);
        if (error) logInfo(texts::kShutdownFailed + _describe(error));
      }
      if (error && socket.is_open()) {
        logInfo(texts::kForceClose);
        socket.close(error);
      }
    } catch (std::exception const& e) {
      logInfo(std::string(texts::kShutdownException) + e.what());
    }
    implementation_.sockets.remove(exchange_.get());
  }

  // Starts reading; nothing else touches the new socket yet, and every
  // completion runs on its strand.
  void handleConnection() { callHandleRequest(); }

 private:
  void callHandleRequest() {
    // Accepted just as stop() emptied the socket list: nobody would close it.
    if (server_.isStopped()) return;
    parser_.emplace();
    parser_->header_limit(HEADER_LIMIT);
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    exchange_->setDeadline(Clock::now() + implementation_.limits.requestTime);
    bhttp::async_read_header(exchange_->stream, buffer_, *parser_,
                             [self = shared_from_this()](beast::error_code error, std::size_t) {
                               self->guarded([&] { self->handleHeader(error); });
                             });
  }

  void handleHeader(beast::error_code const& error) {
    if (error) return readFailed(error);
    if (server_.isStopped()) return;
    auto const& header = parser_->get();
    auto const host = header.find(bhttp::field::host);
    if (header.count(bhttp::field::host) != 1 ||
        !_isLoopbackHost(host->value(), implementation_.boundPort)) {
      logError(texts::kServerScope, "handleRequest", __LINE__, texts::kRefusedHost,
               std::string(host != header.end() ? host->value() : "") + "\"");
      return answerError(bhttp::status::forbidden, texts::kForbidden);
    }
    if (auto const origin = header.find(bhttp::field::origin); origin != header.end()) {
      logError(texts::kServerScope, "handleRequest", __LINE__, texts::kRefusedOrigin,
               std::string(origin->value()) + "\"");
      return answerError(bhttp::status::forbidden, texts::kForbidden);
    }
    std::uint64_t const limit = implementation_.limits.maxBodyBytes;
    if (parser_->content_length().value_or(0) > limit) return refuseSize();
    parser_->body_limit(limit);
    bhttp::async_read(exchange_->stream, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code error, std::size_t) {
                        self->guarded([&] { self->handleRequest(error); });
                      });
  }

  void handleRequest(beast::error_code const& error) {
    if (error == bhttp::error::body_limit) return refuseSize();
    if (error) return readFailed(error);
    if (server_.isStopped()) return;
    // The callback may wait as long as the request takes; write() sets a
    // new limit.
    exchange_->clearDeadline();
    bhttp::request<bhttp::string_body> request = parser_->release();
    response_.version(request.version());
    response_.keep_alive(false);
    if (request.method() != bhttp::verb::post) {
      response_.result(bhttp::status::not_implemented);
      return write();
    }
    std::string_view target = request.target();
    if (!target.empty()) target.remove_prefix(1);
    HTTPRequest const call(HTTPRequest::METHOD_POST, std::string(target), {},
                           std::move(request.body()), 10000, 30000);
    HTTPResponse answer(0, {}, {});
    try {
      if (callback_ == nullptr || !*callback_) throw std::bad_function_call();
      answer = (*callback_)(call);
    } catch (std::exception const& e) {
      logError(texts::kServerScope, "handleRequest", __LINE__, texts::kCallbackException, e.what());
      answer = HTTPResponse(500, {{"connection", "close"}, {"content-type", "text/html"}},
                            HTTPResponse::Payload(std::begin(texts::kCallbackFailed),
                                                  std::end(texts::kCallbackFailed) - 1));
    }
    // Refuses a status of 1000 or more (guarded() logs it and closes).
    response_.result(static_cast<unsigned>(answer.getStatus()));
    for (auto const& [name, value] : answer.getHeaders()) response_.set(name, value);
    response_.body() = answer.getPayload();
    write();
  }

  void refuseSize() {
    logError(texts::kServerScope, "handleRequest", __LINE__, texts::kRefusedSize,
             std::to_string(implementation_.limits.maxBodyBytes));
    answerError(bhttp::status::payload_too_large, texts::kPayloadTooLarge);
  }

  void answerError(bhttp::status status, std::string_view text) {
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
    exchange_->setDeadline(Clock::now() + implementation_.limits.requestTime);
    bhttp::async_write(exchange_->stream, response_,
                       [self = shared_from_this()](beast::error_code error, std::size_t) {
                         if (error) {
                           logError(texts::kServerScope, "handleRequest", __LINE__,
                                    texts::kWriteError, self->failure(error));
                         }
                       });
  }

  void readFailed(beast::error_code const& error) {
    logError(texts::kServerScope, "handleRequest", __LINE__, texts::kReadError, failure(error));
  }

  // What went wrong with a read or write: the time limit when the sweep
  // closed the socket, else the error itself.
  std::string failure(beast::error_code const& error) const {
    if (exchange_->timedOut.load()) return beast::error_code(beast::error::timeout).message();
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

  HTTPServer& server_;
  Implementation& implementation_;
  std::shared_ptr<Exchange> exchange_;
  beast::flat_buffer buffer_;
  std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
  Response response_;
  std::shared_ptr<Callback const> callback_;
};

// Closes the overdue connections now and then, until the server stops.
void _sweep(HTTPServer& server, Implementation& implementation) {
  implementation.sweep.expires_after(_sweepPeriod(implementation.limits.requestTime));
  implementation.sweep.async_wait([&server, &implementation](beast::error_code error) {
    if (error || server.isStopped()) return;
    implementation.sockets.closeOverdue(Clock::now());
    _sweep(server, implementation);
  });
}

void _accept(HTTPServer& server, Implementation& implementation,
             std::shared_ptr<Callback const> const& callback) {
  implementation.acceptor.async_accept(
      net::make_strand(implementation.context),
      [&server, &implementation, callback](beast::error_code error, tcp::socket socket) {
        if (error) {
          if (error != net::error::operation_aborted) {
            logError(texts::kServerScope, "operator()", __LINE__, texts::kAcceptError,
                     _describe(error));
          }
        } else {
          try {
            std::make_shared<HttpConnection>(server, implementation, std::move(socket), callback)
                ->handleConnection();
          } catch (std::exception const& e) {
            logError(texts::kServerScope, "operator()", __LINE__, texts::kExchangeException,
                     e.what());
          }
        }
        if (!server.isStopped()) _accept(server, implementation, callback);
      });
}

}  // namespace

HTTPServer::HTTPServer(std::uint16_t port, std::uint64_t threadCount)
    : HTTPServer(port, threadCount, Limits{}) {}

HTTPServer::HTTPServer(std::uint16_t port, std::uint64_t threadCount, Limits limits)
    : implementation_(std::make_shared<ImplementationDetails>(port, limits)),
      threadCount_(threadCount) {}

HTTPServer::~HTTPServer() = default;

std::uint16_t HTTPServer::port() const { return implementation_->boundPort; }

void HTTPServer::listen(Callback callback) {
  if (threadCount_ == 0 || isStopped()) return;
  _accept(*this, *implementation_, std::make_shared<Callback const>(std::move(callback)));
  _sweep(*this, *implementation_);

  std::mutex failuresMutex;
  std::vector<std::exception_ptr> failures;
  std::vector<std::thread> threads;
  threads.reserve(threadCount_);
  for (std::uint64_t i = 0; i < threadCount_; ++i) {
    threads.emplace_back([this, &failuresMutex, &failures] {
      try {
        implementation_->context.run();
      } catch (std::exception const& e) {
        logError(texts::kServerScope, "operator()", __LINE__, texts::kRunException, e.what());
        std::lock_guard<std::mutex> lock(failuresMutex);
        failures.push_back(std::current_exception());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  if (!failures.empty()) std::rethrow_exception(failures.front());
}

void HTTPServer::stop() {
  stopped_.store(true);
  auto& implementation = *implementation_;
  while (std::shared_ptr<Exchange> exchange = implementation.sockets.takeLast()) {
    net::post(exchange->stream.get_executor(), [exchange] { exchange->stream.close(); });
  }
  net::post(implementation.sweep.get_executor(),
            [&implementation] { implementation.sweep.cancel(); });
  net::post(implementation.acceptor.get_executor(), [&implementation] {
    beast::error_code ignored;
    implementation.acceptor.cancel(ignored);
  });
}

}  // namespace qor::lrplugin::http
