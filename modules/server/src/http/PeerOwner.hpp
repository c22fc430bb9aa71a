#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qor::lrplugin::http {

// One end of a TCP connection on 127.0.0.0/8: address and port in host
// order.
struct LoopbackEnd {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

// A loopback connection as its client sees it: the client socket's local
// end `client` and remote end `server`.
struct LoopbackConnection {
  LoopbackEnd client;
  LoopbackEnd server;
};

// What the kernel's socket diagnostics tell of a connection's client socket.
struct DiagnosedClient {
  enum class State {
    // The socket is there; `owner` is its user.
    kOwned,
    // The kernel has no such socket (or one in TIME_WAIT, which has no
    // owner): the client has closed or reset the connection.
    kGone,
    // The diagnostics cannot be asked here (no such socket family, or the
    // kernel does not look TCP sockets up); the /proc tables must tell.
    kUnknown,
  };
  State state = State::kUnknown;
  uid_t owner = 0;
};

// Asks the kernel's socket diagnostics for that one socket: two system
// calls, whatever the number of sockets. "No such socket" counts as gone
// only once the diagnostics have been seen to find a TCP socket (the first
// such answer asks for the server's own listening socket to make sure), as
// a kernel without TCP lookups answers every question the same way. May be
// called from any thread; keeps one diagnostics socket per thread.
DiagnosedClient diagnoseClient(LoopbackConnection connection);

// The owners of the client sockets of `connections`, in their order, from
// one reading of /proc/net/tcp and /proc/net/tcp6 (the latter for clients on
// IPv6 sockets with IPv4-mapped addresses): empty where no such socket is
// listed, or it is in TIME_WAIT. Reads both tables whole, which takes tens
// of milliseconds when they list tens of thousands of sockets: for threads
// other than the event loops.
std::vector<std::optional<uid_t>> clientOwnersFromProc(
    std::vector<LoopbackConnection> const& connections);

// How many sockets listen on exactly `end` (IPv4, or IPv6 with the
// IPv4-mapped address), as /proc/net/tcp and /proc/net/tcp6 list them;
// empty when neither table can be read.
std::optional<std::size_t> countListeners(LoopbackEnd end);

// Off: diagnoseClient() answers kUnknown without asking the kernel, as
// where the diagnostics are missing; for tests of the /proc road. On by
// default.
void useSocketDiagnostics(bool on);

}  // namespace qor::lrplugin::http
