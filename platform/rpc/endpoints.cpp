/*
 * Maps service names to Unix socket paths and opens client connections, local or TCP.
 * ServiceSocketPath joins the name unchecked, so IsValidServiceName has to pass first. Both
 * connect functions return a descriptor the caller must close, or -1.
 */
#include "platform/rpc/endpoints.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <vector>

#include "platform/base/root.h"
#include "platform/net/socket_calls.h"
#include "platform/net/tcp_socket.h"

namespace qvnx::rpc {

// With no slash and no leading dot, the name stays a single component inside the run directory:
// "a.b-1" passes, "../x" and "a/b" fail.
bool IsValidServiceName(const std::string& name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
              c == '.';
    if (!ok) return false;
  }
  return true;
}

std::filesystem::path ServiceSocketPath(const std::string& service) {
  return base::RootDirectory() / "run" / (service + ".sock");
}

int ConnectUnix(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = path.string();
  // A length equal to the array is refused too, as the copy below includes the terminating NUL.
  if (p.size() >= sizeof addr.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
  int fd = net::Sys().Socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int rc;
  do {
    rc = net::Sys().Connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // Close may overwrite errno, which ConnectLocal reads to tell a refusal from an absent server.
    int saved = errno;
    net::Sys().Close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// The timeout applies to each address in turn, so two silent addresses at 10000 ms can take about
// 20 seconds.
int ConnectTcp(const std::string& host, uint16_t port, uint32_t timeout_ms) {
  std::vector<net::SocketAddress> addresses;
  if (net::Resolve(host, port, addresses) != 0) return -1;
  for (const net::SocketAddress& address : addresses) {
    net::TcpSocket socket;
    // The channels read and write the socket blocking, with the time-outs of SetSocketTimeouts.
    if (socket.Create(address.family()) == 0 && socket.Connect(address, timeout_ms) == 0 &&
        socket.SetBlocking(true) == 0) {
      return socket.Release();
    }
  }
  return -1;
}

// 2500 ms becomes 2 s and 500000 µs. Zero removes the limit, as Connection::Open does once the
// greeting has arrived.
void SetSocketTimeouts(int fd, uint32_t timeout_ms) {
  timeval tv{};
  tv.tv_sec = timeout_ms / 1000;
  tv.tv_usec = static_cast<suseconds_t>((timeout_ms % 1000) * 1000);
  // A socket that refuses a time-out keeps working without one; the server's watch still ends it.
  (void)net::Sys().SetSockOpt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  (void)net::Sys().SetSockOpt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

}  // namespace qvnx::rpc
