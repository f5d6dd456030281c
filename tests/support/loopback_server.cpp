#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace qvnx::testing {

namespace {

// Ends the process because callers don't check again: the code after each call uses the context,
// socket or port as valid.
void Fail(const char* what) {
  std::fprintf(stderr, "loopback server: %s\n", what);
  std::abort();
}

// With `port` 0 the kernel picks a free port, so `bound` is read back from the socket. On failure
// `bound` stays as it was.
int ListenOnLoopback(uint16_t port, uint16_t* bound) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  socklen_t len = sizeof(addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  *bound = ntohs(addr.sin_port);
  return fd;
}

// Hang-up and error count as readable too, so the caller's next read finds out about them. A
// failing poll counts as a time-out.
bool WaitReadable(int fd, uint32_t timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, static_cast<int>(timeout_ms)) > 0;
}

}  // namespace

// Owns both handles. SSL_set_fd leaves closing the descriptor to its owner, so freeing `ssl` alone
// would leak `fd`.
struct PeerConnection::Impl {
  int fd = -1;
  SSL* ssl = nullptr;
  std::string pending;  // bytes read past the last line

  ~Impl() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }

  // One read of whatever is there (after waiting up to `timeout_ms`).
  bool ReadChunk(std::string& out, size_t max, uint32_t timeout_ms) {
    if (fd < 0) return false;
    std::string buf(max, '\0');
    if (ssl) {
      // Poll can't see bytes OpenSSL has already decrypted. After reading 10 bytes of a 100-byte
      // record, 90 wait inside `ssl` while the socket may stay silent.
      if (SSL_pending(ssl) == 0 && !WaitReadable(fd, timeout_ms)) return false;
      int n = SSL_read(ssl, buf.data(), static_cast<int>(max));
      if (n <= 0) return false;
      out.append(buf.data(), static_cast<size_t>(n));
      return true;
    }
    if (!WaitReadable(fd, timeout_ms)) return false;
    ssize_t n = ::recv(fd, buf.data(), max, 0);
    if (n <= 0) return false;
    out.append(buf.data(), static_cast<size_t>(n));
    return true;
  }
};

PeerConnection::PeerConnection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PeerConnection::~PeerConnection() = default;

bool PeerConnection::IsTls() const { return impl_->ssl != nullptr; }

std::string PeerConnection::ServerName() const {
  const char* name = impl_->ssl ? SSL_get_servername(impl_->ssl, TLSEXT_NAMETYPE_host_name) : nullptr;
  return name ? name : "";
}

// The time-out applies to each chunk, not to the whole line. From "220 ok\r\nQU" the caller gets
// "220 ok" and "QU" stays in `pending`; on failure a partial line stays there as well.
bool PeerConnection::ReadLine(std::string& line, uint32_t timeout_ms) {
  for (;;) {
    size_t lf = impl_->pending.find('\n');
    if (lf != std::string::npos) {
      line = impl_->pending.substr(0, lf);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      impl_->pending.erase(0, lf + 1);
      return true;
    }
    if (!impl_->ReadChunk(impl_->pending, 4096, timeout_ms)) return false;
  }
}

// On failure `out` is untouched and the bytes received so far stay in `pending` for a later read.
bool PeerConnection::ReadExact(size_t count, std::string& out, uint32_t timeout_ms) {
  while (impl_->pending.size() < count) {
    if (!impl_->ReadChunk(impl_->pending, 65536, timeout_ms)) return false;
  }
  out = impl_->pending.substr(0, count);
  impl_->pending.erase(0, count);
  return true;
}

bool PeerConnection::ReadSome(std::string& out, size_t max, uint32_t timeout_ms) {
  out.clear();
  // Left-over bytes go out without touching the socket, where a wait could time out although data
  // is at hand. `out` is empty here, so the swap also empties `pending`.
  if (!impl_->pending.empty()) {
    out.swap(impl_->pending);
    return true;
  }
  return impl_->ReadChunk(out, max, timeout_ms);
}

bool PeerConnection::Write(std::string_view data) {
  if (impl_->fd < 0) return false;
  if (impl_->ssl) return SSL_write(impl_->ssl, data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
  size_t done = 0;
  while (done < data.size()) {
    // One send may take only part: if 60 of 100 bytes go, the next call starts at offset 60.
    ssize_t n = ::send(impl_->fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void PeerConnection::LimitSendBuffer(int bytes) {
  if (impl_->fd >= 0) ::setsockopt(impl_->fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes));
}

// Consumes nothing. Both buffers are checked before polling, as their bytes no longer show on the
// socket; a closed connection returns true at once.
bool PeerConnection::WaitForClient(uint32_t timeout_ms) {
  if (impl_->fd < 0) return true;
  if (!impl_->pending.empty() || (impl_->ssl && SSL_pending(impl_->ssl) > 0)) return true;
  return WaitReadable(impl_->fd, timeout_ms);
}

void PeerConnection::Close() {
  // The close notification needs the open descriptor, so TLS ends first. Resetting both members
  // makes a second Close and the Impl destructor do nothing more.
  if (impl_->ssl) {
    SSL_shutdown(impl_->ssl);
    SSL_free(impl_->ssl);
    impl_->ssl = nullptr;
  }
  if (impl_->fd >= 0) ::close(impl_->fd);
  impl_->fd = -1;
}

LoopbackServer::LoopbackServer(Handler handler, std::optional<ServerTls> tls)
    : handler_(std::move(handler)), tls_(std::move(tls)) {
  // MSG_NOSIGNAL covers only the plain sends. This setting holds for the whole process and
  // outlives the server.
  std::signal(SIGPIPE, SIG_IGN);  // TLS writes to a client that went away
  if (tls_) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, tls_->cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, tls_->key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
      Fail("cannot load the server certificate");
    }
    if (tls_->request_client_certificate) {
      SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    SSL_CTX_set_num_tickets(ctx, 0);
    ssl_ctx_ = ctx;
  }
  listen_fd_ = ListenOnLoopback(0, &port_);
  if (listen_fd_ < 0 || ::pipe(stop_pipe_) != 0) Fail("cannot listen");
  // Started last, because Run uses the handler, context, listener and pipe without a lock.
  thread_ = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  char byte = 1;
  (void)!::write(stop_pipe_[1], &byte, 1);
  // Shutdown wakes a handler blocked on the socket but leaves the descriptor open, since the
  // connection object still owns it. The stop byte is written first, so Run returns at its next
  // poll.
  int fd = current_fd_.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  thread_.join();
  ::close(listen_fd_);
  ::close(stop_pipe_[0]);
  ::close(stop_pipe_[1]);
  if (ssl_ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

void LoopbackServer::Run() {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    // Stop is checked before accepting, so clients still queued are not served.
    if (fds[1].revents) return;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted_;
    // These five-second limits bound what poll does not: the handshake, the rest of a partly
    // received TLS record, and blocking writes.
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    auto impl = std::make_unique<PeerConnection::Impl>();
    impl->fd = fd;
    // Published before the handshake so that the destructor can also break off a stalled one.
    current_fd_.store(fd);
    if (ssl_ctx_) {
      impl->ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
      SSL_set_fd(impl->ssl, fd);
      if (SSL_accept(impl->ssl) != 1) {
        // The error queue belongs to the thread, which goes on to serve the next client.
        ERR_clear_error();
        ++failed_handshakes_;
        current_fd_.store(-1);
        continue;
      }
    }
    PeerConnection connection(std::move(impl));
    handler_(connection);
    current_fd_.store(-1);
  }
}

uint16_t PickFreePort() {
  uint16_t port = 0;
  int fd = ListenOnLoopback(0, &port);
  if (fd < 0) Fail("no free port");
  ::close(fd);
  return port;
}

}  // namespace qvnx::testing
