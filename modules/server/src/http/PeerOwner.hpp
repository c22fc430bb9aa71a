#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qor::lrplugin::http {

// One end of a TCP connection on 127.0.0.0/8: address and port in host
// order.
struct LoopbackEnd {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

// The user owning the client's socket of a loopback connection: the socket
// whose local end is `client` and whose remote end is `server`. Asks the
// kernel's socket diagnostics for that one socket; where that is not
// available, reads /proc/net/tcp and /proc/net/tcp6 (the latter for a client
// on an IPv6 socket with an IPv4-mapped address). Empty when no such socket
// is found (the client has gone, or the connection was not local). May be
// called from any thread; keeps one diagnostics socket per thread.
std::optional<uid_t> loopbackPeerOwner(LoopbackEnd client, LoopbackEnd server);

// The same through /proc only; for tests of that road.
std::optional<uid_t> loopbackPeerOwnerFromProc(LoopbackEnd client, LoopbackEnd server);

// How many sockets listen on exactly `end` (IPv4, or IPv6 with the
// IPv4-mapped address), as /proc/net/tcp and /proc/net/tcp6 list them;
// empty when neither table can be read.
std::optional<std::size_t> countListeners(LoopbackEnd end);

}  // namespace qor::lrplugin::http
