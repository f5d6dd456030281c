/*
 * Relays LDAP connections to a server on loopback and cuts them all once the first delete answer
 * has been passed on. A single thread in Run polls the stop pipe, the listener and both ends of
 * every link. Client bytes pass through unexamined, while ServerStream follows the message
 * boundaries in the server's bytes to find where that answer ends. After the cut the listener is
 * closed too, and the thread just waits for the destructor's byte on the stop pipe.
 */
#include "tests/support/ldap_cut_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace qvnx::testing {

namespace {

constexpr unsigned char kSequence = 0x30;
constexpr unsigned char kInteger = 0x02;
// The tag is 0x40 for the application class, 0x20 for constructed and 11 for the number, together
// 0x6B.
constexpr unsigned char kDelResponse = 0x6B;  // [APPLICATION 11], constructed

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

int ConnectTo(uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr = Loopback(port);
  // Gives -1 for a failed socket as well as a failed connect, with nothing left open, so the
  // caller has one value to check.
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished peer into an
// error return, where SIGPIPE could end the test program.
bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The server's side of one connection: the bytes of a message not yet complete, read message by
// message (a SEQUENCE holding the message id and then the operation).
struct ServerStream {
  std::string pending;

  // Takes `chunk`; the number of its bytes up to the end of the first delete answer in it, or npos.
  size_t EndOfDeleteAnswer(std::string_view chunk) {
    // Bytes kept from earlier chunks have already gone to the client, so they are taken off the
    // result: with 10 pending and an answer ending at 14, the first 4 bytes of this chunk complete
    // it.
    const size_t before = pending.size();
    pending.append(chunk);
    size_t at = 0;
    for (;;) {
      size_t length = 0, header = 0;
      if (!MessageLength(std::string_view(pending).substr(at), header, length)) break;
      // The message is still incomplete; its start stays in `pending` until more arrives.
      if (pending.size() - at < header + length) break;
      const std::string_view message = std::string_view(pending).substr(at, header + length);
      at += header + length;
      if (IsDeleteAnswer(message, header)) {
        pending.clear();
        return at - before;
      }
    }
    // Drops the finished messages, so that `pending` begins at a message boundary on the next
    // call.
    pending.erase(0, at);
    return std::string_view::npos;
  }

  static bool MessageLength(std::string_view data, size_t& header, size_t& length) {
    if (data.size() < 2) return false;
    if (static_cast<unsigned char>(data[0]) != kSequence) std::abort();  // not LDAP: the test is wrong
    const auto first = static_cast<unsigned char>(data[1]);
    // Below 0x80 the byte is the length itself; otherwise its low seven bits count the length
    // bytes that follow, high byte first. 30 84 00 00 01 0A gives a count of 4, a length of 266
    // and a header of 6.
    if (first < 0x80) {
      header = 2;
      length = first;
      return true;
    }
    const size_t count = first & 0x7F;
    if (data.size() < 2 + count) return false;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = (length << 8) | static_cast<unsigned char>(data[2 + i]);
    header = 2 + count;
    return true;
  }

  static bool IsDeleteAnswer(std::string_view message, size_t header) {
    if (message.size() < header + 2 || static_cast<unsigned char>(message[header]) != kInteger) return false;
    // Steps over the message id to the operation's tag: in 30 0C 02 01 05 6B the header is 2 and
    // the id is one byte long, so op is 5, where 6B stands.
    const size_t op = header + 2 + static_cast<unsigned char>(message[header + 1]);
    return op < message.size() && static_cast<unsigned char>(message[op]) == kDelResponse;
  }
};

struct Link {
  int client = -1;
  int server = -1;
  ServerStream stream;
};

}  // namespace

uint16_t UriPort(const std::string& uri) {
  const size_t colon = uri.rfind(':');
  if (colon == std::string::npos) return 0;
  return static_cast<uint16_t>(std::atoi(uri.c_str() + colon + 1));
}

LdapCutProxy::LdapCutProxy(uint16_t server_port) : server_port_(server_port) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Port 0 lets the system pick a free port, which getsockname then reads back for uri().
  sockaddr_in addr = Loopback(0);
  socklen_t len = sizeof(addr);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      ::listen(listen_fd_, 16) != 0 || ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
      ::pipe2(stop_pipe_, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "ldap cut proxy: cannot listen\n");
    std::abort();
  }
  port_ = ntohs(addr.sin_port);
  // Started last, when the listener, the stop pipe and port_ are ready for it.
  thread_ = std::thread([this] { Run(); });
}

LdapCutProxy::~LdapCutProxy() {
  char byte = 1;
  (void)!::write(stop_pipe_[1], &byte, 1);
  // Joined before the descriptors are closed, because Run uses them and may close the listener
  // itself.
  thread_.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
}

std::string LdapCutProxy::uri() const { return "ldap://127.0.0.1:" + std::to_string(port_); }

void LdapCutProxy::Run() {
  std::vector<Link> links;
  auto close_link = [](Link& link) {
    ::close(link.client);
    ::close(link.server);
  };
  for (;;) {
    // The stop pipe, the listener (until the cut), then each link's client and server.
    std::vector<pollfd> fds = {{stop_pipe_[0], POLLIN, 0}, {cut_ ? -1 : listen_fd_, POLLIN, 0}};
    // The order fixes the indexes used below: link i has its client at 2 + 2 * i and its server at
    // 3 + 2 * i.
    for (const Link& link : links) {
      fds.push_back({link.client, POLLIN, 0});
      fds.push_back({link.server, POLLIN, 0});
    }
    // An interrupted poll is simply repeated.
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) break;
    if (fds[1].revents) {
      Link link;
      link.client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      // Each client gets its own server connection; when that cannot be made, the client is closed
      // at once.
      link.server = link.client < 0 ? -1 : ConnectTo(server_port_);
      if (link.server >= 0) {
        links.push_back(std::move(link));
      } else if (link.client >= 0) {
        ::close(link.client);
      }
      // The new link has no entry in this poll set. Data waiting on other links is not lost, as
      // the next poll reports it again.
      continue;
    }
    for (size_t i = 0; i < links.size() && !cut_; ++i) {
      Link& link = links[i];
      char buffer[65536];
      // Any event counts, hang-ups and errors included; recv then returns 0 or less and the link
      // is closed.
      const bool from_client = fds[2 + 2 * i].revents != 0;
      const bool from_server = fds[3 + 2 * i].revents != 0;
      bool open = true;
      if (from_client) {
        ssize_t n = ::recv(link.client, buffer, sizeof buffer, 0);
        open = n > 0 && SendAll(link.server, std::string_view(buffer, static_cast<size_t>(n)));
      }
      if (open && from_server) {
        ssize_t n = ::recv(link.server, buffer, sizeof buffer, 0);
        std::string_view chunk(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        const size_t end = link.stream.EndOfDeleteAnswer(chunk);
        // Without a delete answer `end` is npos and the whole chunk goes out; with one, the bytes
        // behind it are withheld.
        open = n > 0 && SendAll(link.client, chunk.substr(0, end));
        if (end != std::string_view::npos) cut_ = true;
      }
      if (!open) {
        close_link(link);
        links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
        break;  // the poll set no longer matches the links
      }
    }
    // Runs once, after the answer has been sent. Setting listen_fd_ to -1 makes this condition
    // false from then on, lets poll skip the entry and keeps the destructor from closing the
    // descriptor again.
    if (cut_ && (!links.empty() || listen_fd_ >= 0)) {
      for (Link& link : links) close_link(link);
      links.clear();
      ::close(listen_fd_);
      listen_fd_ = -1;
    }
  }
  // Reached through the stop pipe; closes the links still open when no cut took place.
  for (Link& link : links) close_link(link);
}

}  // namespace qvnx::testing
