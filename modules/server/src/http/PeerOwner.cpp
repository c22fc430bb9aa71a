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
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qor::lrplugin::http {

namespace {

// The TCP state TIME_WAIT, as the diagnostics report it (/proc writes "06").
constexpr unsigned kTimeWait = 6;
// The states TIME_WAIT and LISTEN as /proc/net/tcp writes them.
constexpr std::string_view kTimeWaitState = "06";
constexpr std::string_view kListenState = "0A";

std::atomic<bool> gUseDiagnostics{true};
// Set once a lookup has found a TCP socket: from then on "no such socket"
// means that the socket has gone.
std::atomic<bool> gDiagnosticsFindTcp{false};

class DiagnosticsSocket {
 public:
  DiagnosticsSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
  ~DiagnosticsSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  DiagnosticsSocket(DiagnosticsSocket const&) = delete;
  DiagnosticsSocket& operator=(DiagnosticsSocket const&) = delete;
  int fd() const { return fd_; }
  // Numbers the questions, so that an answer left from an earlier one is
  // not taken for this one's.
  std::uint32_t nextSequence() { return ++sequence_; }

 private:
  int fd_;
  std::uint32_t sequence_ = 0;
};

struct Lookup {
  enum class Result { kFound, kNotFound, kFailed };
  Result result = Result::kFailed;
  inet_diag_msg socket{};
};

// An exact lookup of one socket (no dump): the kernel finds the socket whose
// local end is `local` and whose remote end is `remote`, or else one
// listening on `local`. The kernel answers within the sending call, so the
// answer is read without waiting.
Lookup _lookUp(DiagnosticsSocket& diagnostics, LoopbackEnd local, LoopbackEnd remote) {
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  std::uint32_t const sequence = diagnostics.nextSequence();
  message.header.nlmsg_len = sizeof(message);
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.header.nlmsg_seq = sequence;
  message.request.sdiag_family = AF_INET;
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  message.request.id.idiag_sport = htons(local.port);
  message.request.id.idiag_dport = htons(remote.port);
  message.request.id.idiag_src[0] = htonl(local.address);
  message.request.id.idiag_dst[0] = htonl(remote.address);
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(diagnostics.fd(), &message, sizeof(message), /*flags=*/0,
               reinterpret_cast<sockaddr*>(&kernel), sizeof(kernel)) < 0) {
    return {};
  }
  alignas(nlmsghdr) char reply[8192];
  for (;;) {
    ssize_t const got = ::recv(diagnostics.fd(), reply, sizeof(reply), MSG_DONTWAIT);
    if (got < static_cast<ssize_t>(sizeof(nlmsghdr))) return {};
    auto const* header = reinterpret_cast<nlmsghdr const*>(reply);
    if (!NLMSG_OK(header, static_cast<unsigned>(got))) return {};
    if (header->nlmsg_seq != sequence) continue;
    if (header->nlmsg_type == NLMSG_ERROR) {
      auto const* error = static_cast<nlmsgerr const*>(NLMSG_DATA(header));
      bool const notFound =
          header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT;
      return {notFound ? Lookup::Result::kNotFound : Lookup::Result::kFailed, {}};
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
      return {};
    }
    return {Lookup::Result::kFound, *static_cast<inet_diag_msg const*>(NLMSG_DATA(header))};
  }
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
  std::string_view local;
  std::string_view remote;
  std::string_view state;
  uid_t uid = 0;
};

// Calls `visit` with each row of a /proc/net/tcp table, its heading left
// out; false when the table cannot be read.
template <class Visit>
bool _forEachRow(char const* table, Visit&& visit) {
  std::ifstream file(table);
  if (!file) return false;
  std::string line;
  std::getline(file, line);
  while (std::getline(file, line)) {
    std::array<std::string_view, 8> fields;
    std::size_t count = 0;
    std::string_view rest = line;
    while (count < fields.size()) {
      std::size_t const start = rest.find_first_not_of(' ');
      if (start == std::string_view::npos) break;
      rest.remove_prefix(start);
      std::size_t const end = std::min(rest.find(' '), rest.size());
      fields[count++] = rest.substr(0, end);
      rest.remove_prefix(end);
    }
    ProcRow row{fields[1], fields[2], fields[3]};
    if (count < fields.size() ||
        std::from_chars(fields[7].data(), fields[7].data() + fields[7].size(), row.uid).ec !=
            std::errc()) {
      continue;
    }
    visit(row);
  }
  return true;
}

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};

// "local remote" as a table writes a row's two ends.
std::string _ends(std::string_view local, std::string_view remote) {
  std::string key;
  key.reserve(local.size() + 1 + remote.size());
  return key.append(local).append(1, ' ').append(remote);
}

// Fills the owners still empty from one table, whose rows write an end as
// `format` does.
void _findOwners(char const* table, std::string (*format)(LoopbackEnd),
                 std::vector<LoopbackConnection> const& connections,
                 std::vector<std::optional<uid_t>>& owners) {
  std::unordered_map<std::string, std::vector<std::size_t>, TransparentHash, std::equal_to<>>
      wanted;
  for (std::size_t i = 0; i < connections.size(); ++i) {
    if (owners[i]) continue;
    wanted[_ends(format(connections[i].client), format(connections[i].server))].push_back(i);
  }
  if (wanted.empty()) return;
  std::string key;
  _forEachRow(table, [&](ProcRow const& row) {
    if (row.state == kTimeWaitState) return;
    key.assign(row.local).append(1, ' ').append(row.remote);
    auto const found = wanted.find(std::string_view(key));
    if (found == wanted.end()) return;
    for (std::size_t const i : found->second) owners[i] = row.uid;
  });
}

// The rows in the state LISTEN whose local end is `local`; empty when the
// table cannot be read.
std::optional<std::size_t> _countListening(char const* table, std::string const& local) {
  std::size_t count = 0;
  bool const read = _forEachRow(table, [&](ProcRow const& row) {
    if (row.local == local && row.state == kListenState) ++count;
  });
  if (!read) return std::nullopt;
  return count;
}

}  // namespace

DiagnosedClient diagnoseClient(LoopbackConnection connection) {
  using State = DiagnosedClient::State;
  thread_local DiagnosticsSocket diagnostics;
  if (!gUseDiagnostics.load() || diagnostics.fd() < 0) return {};
  Lookup const lookup = _lookUp(diagnostics, connection.client, connection.server);
  switch (lookup.result) {
    case Lookup::Result::kFailed:
      return {};
    case Lookup::Result::kNotFound:
      if (!gDiagnosticsFindTcp.load()) {
        // The listening socket is there for certain: not finding it means
        // that the kernel looks no TCP socket up.
        if (_lookUp(diagnostics, connection.server, {}).result != Lookup::Result::kFound) return {};
        gDiagnosticsFindTcp.store(true);
      }
      return {State::kGone};
    case Lookup::Result::kFound:
      break;
  }
  // Read before written: every loop passes here once per connection.
  if (!gDiagnosticsFindTcp.load(std::memory_order_relaxed)) gDiagnosticsFindTcp.store(true);
  inet_diag_sockid const& id = lookup.socket.id;
  // With the client's socket gone the kernel may answer with a socket that
  // listens on the client's end instead.
  bool const same = ntohs(id.idiag_sport) == connection.client.port &&
                    ntohs(id.idiag_dport) == connection.server.port &&
                    ntohl(id.idiag_dst[0]) == connection.server.address;
  // A socket in TIME_WAIT carries no owner.
  if (!same || lookup.socket.idiag_state == kTimeWait) return {State::kGone};
  return {State::kOwned, lookup.socket.idiag_uid};
}

std::vector<std::optional<uid_t>> clientOwnersFromProc(
    std::vector<LoopbackConnection> const& connections) {
  std::vector<std::optional<uid_t>> owners(connections.size());
  _findOwners("/proc/net/tcp", _procIpv4, connections, owners);
  _findOwners("/proc/net/tcp6", _procIpv6Mapped, connections, owners);
  return owners;
}

std::optional<std::size_t> countListeners(LoopbackEnd end) {
  std::optional<std::size_t> const v4 = _countListening("/proc/net/tcp", _procIpv4(end));
  std::optional<std::size_t> const v6 = _countListening("/proc/net/tcp6", _procIpv6Mapped(end));
  if (!v4 && !v6) return std::nullopt;
  return v4.value_or(0) + v6.value_or(0);
}

void useSocketDiagnostics(bool on) { gUseDiagnostics.store(on); }

}  // namespace qor::lrplugin::http
