#include "PeerOwner.hpp"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qor::lrplugin::http {

namespace {

// The TCP state TIME_WAIT, as the diagnostics report it (/proc writes "06").
constexpr unsigned kTimeWait = 6;
// The states TIME_WAIT and LISTEN as /proc/net/tcp writes them.
constexpr char kTimeWaitState[] = "06";
constexpr char kListenState[] = "0A";

class DiagnosticsSocket {
 public:
  DiagnosticsSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
  ~DiagnosticsSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  DiagnosticsSocket(DiagnosticsSocket const&) = delete;
  DiagnosticsSocket& operator=(DiagnosticsSocket const&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// An exact lookup of one socket (no dump): the kernel finds the socket
// whose local end is the request's source and whose remote end its
// destination. Its owner; nullopt when there is no such socket or the
// lookup is not possible here.
std::optional<uid_t> _askDiagnostics(LoopbackEnd client, LoopbackEnd server) {
  thread_local DiagnosticsSocket diagnostics;
  if (diagnostics.fd() < 0) return std::nullopt;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof(message);
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = htons(client.port);
  message.request.id.idiag_dport = htons(server.port);
  message.request.id.idiag_src[0] = htonl(client.address);
  message.request.id.idiag_dst[0] = htonl(server.address);
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(diagnostics.fd(), &message, sizeof(message), /*flags=*/0,
               reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) < 0) {
    return std::nullopt;
  }
  alignas(nlmsghdr) char reply[8192];
  ssize_t const got = ::recv(diagnostics.fd(), reply, sizeof(reply), /*flags=*/0);
  if (got < static_cast<ssize_t>(sizeof(nlmsghdr))) return std::nullopt;
  auto const* header = reinterpret_cast<nlmsghdr const*>(reply);
  if (!NLMSG_OK(header, static_cast<unsigned>(got))) return std::nullopt;
  if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
    return std::nullopt;
  }
  auto const* found = static_cast<inet_diag_msg const*>(NLMSG_DATA(header));
  // A socket in TIME_WAIT carries no owner.
  if (found->idiag_state == kTimeWait) return std::nullopt;
  return found->idiag_uid;
}

// "0100007F:1F90" of /proc/net/tcp: the address as the kernel's 32-bit word
// in hex (network order read as a host-order number), the port in hex.
std::string _procIpv4(LoopbackEnd end) {
  char text[32];
  std::snprintf(text, sizeof(text), "%08X:%04X", static_cast<unsigned>(htonl(end.address)),
                static_cast<unsigned>(end.port));
  return text;
}

// The IPv4-mapped form of /proc/net/tcp6: ::ffff:a.b.c.d as four words.
std::string _procIpv6Mapped(LoopbackEnd end) {
  char text[64];
  std::snprintf(text, sizeof(text), "0000000000000000%08X%08X:%04X",
                static_cast<unsigned>(htonl(0x0000FFFFu)),
                static_cast<unsigned>(htonl(end.address)), static_cast<unsigned>(end.port));
  return text;
}

// One row of /proc/net/tcp or tcp6: "sl local remote st queues timer
// retransmits uid ...".
struct ProcRow {
  std::string local;
  std::string remote;
  std::string state;
  uid_t uid = 0;
};

// The rows of a /proc/net/tcp table, its heading left out; empty when the
// table cannot be read.
std::optional<std::vector<ProcRow>> _rows(char const* table) {
  std::ifstream file(table);
  if (!file) return std::nullopt;
  std::vector<ProcRow> rows;
  std::string line;
  std::getline(file, line);
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, queues, timer, retransmits;
    ProcRow row;
    if (fields >> slot >> row.local >> row.remote >> row.state >> queues >> timer >> retransmits >>
        row.uid) {
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// The uid of the row whose two ends match.
std::optional<uid_t> _scan(char const* table, std::string const& local, std::string const& remote) {
  for (ProcRow const& row : _rows(table).value_or(std::vector<ProcRow>())) {
    if (row.local == local && row.remote == remote && row.state != kTimeWaitState) return row.uid;
  }
  return std::nullopt;
}

// The rows in the state LISTEN whose local end is `local`; empty when the
// table cannot be read.
std::optional<std::size_t> _countListening(char const* table, std::string const& local) {
  std::optional<std::vector<ProcRow>> const rows = _rows(table);
  if (!rows) return std::nullopt;
  return static_cast<std::size_t>(std::count_if(
      rows->begin(), rows->end(),
      [&](ProcRow const& row) { return row.local == local && row.state == kListenState; }));
}

}  // namespace

std::optional<std::size_t> countListeners(LoopbackEnd end) {
  std::optional<std::size_t> const v4 = _countListening("/proc/net/tcp", _procIpv4(end));
  std::optional<std::size_t> const v6 = _countListening("/proc/net/tcp6", _procIpv6Mapped(end));
  if (!v4 && !v6) return std::nullopt;
  return v4.value_or(0) + v6.value_or(0);
}

std::optional<uid_t> loopbackPeerOwnerFromProc(LoopbackEnd client, LoopbackEnd server) {
  if (auto owner = _scan("/proc/net/tcp", _procIpv4(client), _procIpv4(server))) return owner;
  return _scan("/proc/net/tcp6", _procIpv6Mapped(client), _procIpv6Mapped(server));
}

std::optional<uid_t> loopbackPeerOwner(LoopbackEnd client, LoopbackEnd server) {
  if (auto const asked = _askDiagnostics(client, server)) return asked;
  return loopbackPeerOwnerFromProc(client, server);
}

}  // namespace qor::lrplugin::http
