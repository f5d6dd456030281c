#pragma once
// A scripted TCP or TLS server on 127.0.0.1 for tests of network clients (TLS socket, SNPP, HTTP).
//
// The server listens on a free port and serves each accepted connection with the test's handler on
// its own thread, one connection after the other. With TLS settings the TLS handshake runs first (a
// failed handshake skips the handler). Every read waits at most its time-out, so a test never hangs
// on a silent client. The destructor stops accepting, ends a running handler's waits (the
// connection is shut down) and joins the thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qvnx::testing {

struct ServerTls {
  std::string cert_file;
  std::string key_file;
  bool request_client_certificate = false;  // ask for one (and refuse a client without one)
};

// One accepted connection, plain or TLS. Reads return false on time-out, end of stream or error.
class PeerConnection {
 public:
  struct Impl;
  explicit PeerConnection(std::unique_ptr<Impl> impl);
  ~PeerConnection();

  // A line up to LF; `line` gets it without the CR LF (or LF).
  bool ReadLine(std::string& line, uint32_t timeout_ms = 5000);
  // Exactly `count` bytes.
  bool ReadExact(size_t count, std::string& out, uint32_t timeout_ms = 5000);
  // Whatever one read brings (at most `max` bytes; for TLS at most one record).
  bool ReadSome(std::string& out, size_t max = 65536, uint32_t timeout_ms = 5000);
  bool Write(std::string_view data);
  // Fixes the kernel's send buffer of this connection at about `bytes` (it no longer grows), so that
  // what Write has handed over is close to what the client has taken.
  void LimitSendBuffer(int bytes);
  // Waits up to `timeout_ms`, returning early (true) when the client sends data or goes away.
  bool WaitForClient(uint32_t timeout_ms);
  // Closes the connection (TLS: after the close notification).
  void Close();
  bool IsTls() const;
  // The server name the TLS client sent (SNI), or "".
  std::string ServerName() const;

 private:
  std::unique_ptr<Impl> impl_;
};

class LoopbackServer {
 public:
  using Handler = std::function<void(PeerConnection&)>;

  explicit LoopbackServer(Handler handler, std::optional<ServerTls> tls = std::nullopt);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  // Connections accepted so far, and those whose TLS handshake failed.
  int accepted() const { return accepted_.load(); }
  int failed_handshakes() const { return failed_handshakes_.load(); }

 private:
  void Run();

  Handler handler_;
  std::optional<ServerTls> tls_;
  void* ssl_ctx_ = nullptr;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::atomic<int> accepted_{0};
  std::atomic<int> failed_handshakes_{0};
  std::atomic<int> current_fd_{-1};
  std::thread thread_;
};

// A free TCP port on 127.0.0.1 (bound and released; for peers that cannot take port 0).
uint16_t PickFreePort();

}  // namespace qvnx::testing
