// The server's listeners, connection threads and life (the request loop is server_session.cpp).

#include "platform/rpc/server.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <vector>
#include <mutex>

#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/net/socket_calls.h"
#include "platform/net/tcp_socket.h"
#include "platform/rpc/class_notice.h"
#include "platform/rpc/endpoints.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/messages.h"
#include "platform/rpc/rpc_errors.h"
#include "platform/rpc/server_session.h"
#include "platform/sync/thread.h"

namespace qvnx::rpc {
namespace {

[[nodiscard]] HRESULT ErrnoResult(int err) {
  return err == EACCES || err == EPERM ? E_ACCESSDENIED : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
}

// "address:port" as RemoteListen writes it ("[v6]:port" for an IPv6 address).
std::string HostPortText(const std::string& address, uint16_t port) {
  return (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

// The failure of a system call for Start's account of it, with the call's errno.
[[nodiscard]] HRESULT SystemFailure(std::string& failure) {
  int err = errno;
  failure = std::strerror(err);
  return ErrnoResult(err);
}

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A greeting that never blocks the acceptor: the socket is fresh and the frame small.
void SendGreetingNow(int fd, HRESULT hr) {
  std::string body = EncodeGreeting(hr);
  std::string frame = FrameHeader(static_cast<uint32_t>(body.size())) + body;
  // The socket is still non-blocking here. A greeting that does not fit is lost: the caller then sees
  // the connection end without one, which it reports as a server that is not serving.
  (void)net::Sys().Send(fd, frame.data(), frame.size());
}

}  // namespace

// What a connection is doing, for its time limit and for making room.
// Every phase but kCalling gives way to a new caller when the listener is full.
enum class Phase {
  kGreeting,   // accepted (TLS handshake included), its first request not begun: greeting limit
  kIdle,       // between requests: no limit
  kReading,    // inside a request: frame limit
  kCalling,    // its request is being served: no limit, never closed to make room
  kAnswering,  // its answer is being written: frame limit
};

// One accepted connection. Its socket is closed only under `mu`, and Stop shuts it down only under
// `mu`, so a shutdown never reaches a reused descriptor.
struct Connection {
  std::mutex mu;
  int fd = -1;                       // owned here until a channel takes it
  std::unique_ptr<Channel> channel;  // owns the socket once set
  bool tls = false;
  std::unique_ptr<sync::Thread> thread;
  std::atomic<bool> done{false};
  std::atomic<Phase> phase{Phase::kGreeting};
  std::atomic<int64_t> since_ms{SteadyMs()};  // when the phase began
  std::atomic<bool> closing{false};           // ended by the server (time or room); no longer counted

  void Enter(SessionPhase p) {
    Phase next = p == SessionPhase::kReading     ? Phase::kReading
                 : p == SessionPhase::kCalling   ? Phase::kCalling
                 : p == SessionPhase::kAnswering ? Phase::kAnswering
                                                 : Phase::kIdle;
    // Waiting for the first request is still the greeting.
    if (next == Phase::kIdle && phase.load() == Phase::kGreeting) return;
    // After an answer the wait for the caller began with the answer: the caller may have it, and go on,
    // before this thread gets here, and the connections are made room for in the order they waited.
    if (next != Phase::kIdle || phase.load() != Phase::kAnswering) since_ms.store(SteadyMs());
    phase.store(next);
  }
  // Waiting for its caller (to send or to take bytes), not for a call of the server.
  bool WaitingForCaller() const { return phase.load() != Phase::kCalling; }

  void Shutdown() {
    std::lock_guard<std::mutex> g(mu);
    if (channel) {
      channel->Shutdown();
    } else if (fd >= 0) {
      net::Sys().Shutdown(fd, SHUT_RDWR);
    }
  }
  void Close() {
    std::lock_guard<std::mutex> g(mu);
    channel.reset();
    if (fd >= 0) net::Sys().Close(fd);
    fd = -1;
  }
};

struct Server::Impl {
  ClassTable classes;
  ServerOptions options;
  std::filesystem::path socket_path;
  ino_t socket_inode = 0;
  ino_t notice_inode = 0;  // of the file that names the classes beside the socket
  int unix_fd = -1;
  net::TcpSocket tcp;
  uint16_t tcp_port = 0;
  int wake_fd = -1;
  std::unique_ptr<TlsContext> tls;
  std::unique_ptr<sync::Thread> acceptor;
  std::atomic<bool> stopping{false};
  std::string failure;  // what went wrong in the last Start of a listener (Server::start_failure)
  std::mutex mu;  // guards connections
  std::list<std::unique_ptr<Connection>> connections;

  HRESULT OpenUnixListener();
  HRESULT OpenTcpListener();
  void CloseListeners();
  // Listeners, the wake-up descriptor and the TLS context, once no connection is left.
  void Release();
  void AcceptLoop();
  // How long the acceptor may wait before the time limits need a look (-1: no connection to watch).
  int WatchIntervalMs();
  // Closes every connection that is over its time limit.
  void Watch();
  // Closes the connection of the listener (`tls`) that has waited longest for its caller (idle, or
  // stalled inside a request); false when every connection is in a call. Called with `mu` held.
  bool MakeRoomLocked(bool tls);
  void Accept(int listener, bool tls);
  void Serve(Connection& c);
  void Reap(bool all);
  void Wake() {
    uint64_t one = 1;
    ssize_t ignored = ::write(wake_fd, &one, sizeof one);
    (void)ignored;
  }
};

HRESULT Server::Impl::OpenUnixListener() {
  const std::string path = socket_path.string();
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) {
    failure = "the path is too long";
    return E_INVALIDARG;
  }
  const std::filesystem::path run = base::RootSubdirectory("run");
  int probe = ConnectUnix(socket_path);
  if (probe >= 0) {
    net::Sys().Close(probe);
    failure = "another server answers on it";
    return HRESULT_FROM_WIN32(ERROR_SERVICE_ALREADY_RUNNING);
  }
  ::unlink(path.c_str());  // a socket left by a server that ended without Stop
  unix_fd = net::Sys().Socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (unix_fd < 0) return SystemFailure(failure);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (net::Sys().Bind(unix_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return SystemFailure(failure);
  // Callers are checked one by one (PeerAllowed); the mode and group keep everyone else from even
  // connecting. The run directory (no access for other users) is handed to the group too, so that its
  // members reach the socket. A server that is not root may not be able to hand them to the group: the
  // peer check holds all the same.
  ::chmod(path.c_str(), 0660);
  if (options.access.group_found) {
    const bool in_run = socket_path.parent_path() == run;
    for (const std::filesystem::path& p : {socket_path, in_run ? run : socket_path}) {
      int ignored = ::chown(p.c_str(), static_cast<uid_t>(-1), options.access.group);
      (void)ignored;
    }
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) socket_inode = st.st_ino;
  if (net::Sys().Listen(unix_fd, 64) != 0) return SystemFailure(failure);
  // Callers that cannot read the class registration find the service by this notice.
  std::vector<CLSID> served;
  for (const ClassEntry& c : classes) served.push_back(c.clsid);
  notice_inode = PublishClasses(options.service_name, served, options.access.group_found, options.access.group);
  return S_OK;
}

HRESULT Server::Impl::OpenTcpListener() {
  const RemoteListenerOptions& r = options.remote;
  TlsFiles files = r.tls;
  HRESULT hr = TlsContext::ForServer(files, tls, &failure);
  if (FAILED(hr)) return hr;
  std::vector<net::SocketAddress> addresses;
  if (net::Resolve(r.address, r.port, addresses, /*passive=*/true) != 0) {
    failure = "the address cannot be resolved";
    return E_INVALIDARG;
  }
  // The first address of the name (for an empty address: the wildcard the system prefers).
  const net::SocketAddress& a = addresses.front();
  uint32_t err = tcp.Create(a.family());
  if (err == 0) {
    // Without the option a restart waits out the old connections' TIME_WAIT; the bind reports a clash.
    (void)tcp.SetOption(SOL_SOCKET, SO_REUSEADDR, 1);
    err = tcp.Bind(a);
  }
  if (err == 0) err = tcp.Listen(64);
  if (err != 0) return SystemFailure(failure);
  tcp_port = tcp.LocalPort();
  return S_OK;
}

void Server::Impl::CloseListeners() {
  if (unix_fd >= 0) {
    net::Sys().Close(unix_fd);
    unix_fd = -1;
    WithdrawClasses(options.service_name, notice_inode);
    notice_inode = 0;
    // Only our own socket file: another server may have taken the name meanwhile.
    struct stat st {};
    if (socket_inode != 0 && ::stat(socket_path.c_str(), &st) == 0 && st.st_ino == socket_inode) {
      ::unlink(socket_path.c_str());
    }
    socket_inode = 0;
  }
  tcp.Close();
}

void Server::Impl::Release() {
  CloseListeners();
  if (wake_fd >= 0) {
    ::close(wake_fd);
    wake_fd = -1;
  }
  tls.reset();
}

void Server::Impl::AcceptLoop() {
  while (!stopping.load()) {
    pollfd fds[3];
    nfds_t n = 0;
    fds[n++] = {wake_fd, POLLIN, 0};
    fds[n++] = {unix_fd, POLLIN, 0};
    if (tcp.IsOpen()) fds[n++] = {tcp.fd(), POLLIN, 0};
    int ready = net::Sys().Poll(fds, n, WatchIntervalMs());
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      uint64_t count;
      ssize_t ignored = ::read(wake_fd, &count, sizeof count);
      (void)ignored;
      Reap(false);
    }
    if (stopping.load()) break;
    Watch();
    if (fds[1].revents != 0) Accept(unix_fd, false);
    if (n == 3 && fds[2].revents != 0) Accept(tcp.fd(), true);
  }
}

int Server::Impl::WatchIntervalMs() {
  {
    std::lock_guard<std::mutex> g(mu);
    if (connections.empty()) return -1;
  }
  // A quarter of the shorter limit, so a connection is closed soon after its time is up.
  uint32_t shortest = std::min(options.greeting_timeout_ms, options.frame_timeout_ms);
  return static_cast<int>(std::clamp<uint32_t>(shortest / 4, 10, 1000));
}

void Server::Impl::Watch() {
  const int64_t now = SteadyMs();
  std::lock_guard<std::mutex> g(mu);
  for (auto& c : connections) {
    if (c->done.load() || c->closing.load()) continue;
    uint32_t limit;
    switch (c->phase.load()) {
      case Phase::kGreeting: limit = options.greeting_timeout_ms; break;
      case Phase::kReading:
      case Phase::kAnswering: limit = options.frame_timeout_ms; break;
      default: continue;
    }
    if (now - c->since_ms.load() < static_cast<int64_t>(limit)) continue;
    c->closing.store(true);
    c->Shutdown();
  }
}

bool Server::Impl::MakeRoomLocked(bool over_tls) {
  Connection* oldest = nullptr;
  for (auto& c : connections) {
    if (c->done.load() || c->closing.load() || c->tls != over_tls || !c->WaitingForCaller()) continue;
    if (oldest == nullptr || c->since_ms.load() < oldest->since_ms.load()) oldest = c.get();
  }
  if (oldest == nullptr) return false;
  oldest->closing.store(true);
  oldest->Shutdown();
  return true;
}

void Server::Impl::Accept(int listener, bool over_tls) {
  // Non-blocking until it is handed to its thread, so that a refusal's greeting never blocks.
  int fd = net::Sys().Accept(listener, nullptr, nullptr);
  if (fd < 0) return;
  if (!over_tls) {
    PeerCredentials peer;
    if (!ReadPeerCredentials(fd, peer) || !PeerAllowed(peer, options.access)) {
      SendGreetingNow(fd, E_ACCESSDENIED);
      net::Sys().Close(fd);
      return;
    }
  }
  std::lock_guard<std::mutex> g(mu);
  // Counted per listener, so that remote callers still in their handshake never crowd out local ones.
  size_t live = 0;
  for (const auto& c : connections) live += !c->done.load() && !c->closing.load() && c->tls == over_tls ? 1 : 0;
  if (live >= options.max_connections && !MakeRoomLocked(over_tls)) {
    if (!over_tls) SendGreetingNow(fd, kHrServerTooBusy);
    net::Sys().Close(fd);
    return;
  }
  // The connection's thread reads and writes blocking, with socket time-outs.
  if (net::Sys().SetNonBlocking(fd, false) != 0) {
    net::Sys().Close(fd);
    return;
  }
  auto conn = std::make_unique<Connection>();
  conn->fd = fd;
  conn->tls = over_tls;
  Connection* raw = conn.get();
  raw->thread = sync::Thread::Start([this, raw] { Serve(*raw); });
  if (!raw->thread) {
    conn->Close();
    return;
  }
  connections.push_back(std::move(conn));
}

void Server::Impl::Serve(Connection& c) {
  Channel* channel = nullptr;
  if (c.tls) {
    SetSocketTimeouts(c.fd, options.handshake_timeout_ms);
    std::unique_ptr<Channel> secured = tls->Accept(c.fd);
    if (secured) {
      SetSocketTimeouts(secured->fd(), 0);
      std::lock_guard<std::mutex> g(c.mu);
      c.fd = -1;
      c.channel = std::move(secured);
      channel = c.channel.get();
    }
  } else {
    std::lock_guard<std::mutex> g(c.mu);
    c.channel = MakeSocketChannel(c.fd);
    c.fd = -1;
    channel = c.channel.get();
  }
  if (channel != nullptr && !stopping.load() && WriteFrame(*channel, EncodeGreeting(S_OK))) {
    ServerSession session(*channel, classes, options.max_frame_bytes, options.max_objects_per_connection,
                          [&c](SessionPhase p) { c.Enter(p); });
    session.Serve();
  }
  // The peer sees the end now; the socket itself is closed when the connection is reaped.
  c.Shutdown();
  c.done.store(true);
  Wake();
}

void Server::Impl::Reap(bool all) {
  std::list<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard<std::mutex> g(mu);
    for (auto it = connections.begin(); it != connections.end();) {
      if (all || (*it)->done.load()) {
        finished.push_back(std::move(*it));
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& c : finished) {
    c->thread->Join();
    c->Close();
  }
}

HRESULT ServerOptionsFromSettings(const std::string& service_name, ServerOptions& options, std::string* why) {
  ServerSettings s = ReadServerSettings();
  options = ServerOptions();
  options.service_name = service_name;
  options.access = MakeAccessPolicy(s.access_group);
  if (s.remote_listen.empty()) return S_OK;
  options.remote_enabled = true;
  if (!ParseHostPort(s.remote_listen, 0, options.remote.address, options.remote.port)) {
    if (why != nullptr) {
      *why = "The RemoteListen setting (HKLM\\" + std::string(kRpcSettingsKey) + ") \"" + s.remote_listen +
             "\" is not [address]:port with a port from 1 to 65535.";
    }
    return E_INVALIDARG;
  }
  options.remote.tls = TlsFiles{s.certificate_file, s.key_file, s.client_ca_file};
  return S_OK;
}

Server::Server() : impl_(std::make_unique<Impl>()) {}

Server::~Server() { Stop(); }

void Server::RegisterClassObject(const CLSID& clsid, ClassObject class_object) {
  for (ClassEntry& entry : impl_->classes) {
    if (entry.clsid == clsid) {
      entry.make = std::move(class_object);
      return;
    }
  }
  impl_->classes.push_back({clsid, std::move(class_object)});
}

HRESULT Server::Start(const ServerOptions& options) {
  Impl& s = *impl_;
  if (s.acceptor) return E_UNEXPECTED;
  s.failure.clear();
  if (!IsValidServiceName(options.service_name)) {
    s.failure = "the service name \"" + options.service_name + "\" cannot name its local listener";
    return E_INVALIDARG;
  }
  s.options = options;
  if (s.options.max_frame_bytes == 0) s.options.max_frame_bytes = kDefaultMaxFrameBytes;
  s.socket_path = ServiceSocketPath(options.service_name);
  s.stopping.store(false);
  s.wake_fd = ::eventfd(0, EFD_CLOEXEC);
  HRESULT hr = s.wake_fd < 0 ? E_OUTOFMEMORY : s.OpenUnixListener();
  if (FAILED(hr)) {
    s.failure = "its local listener " + s.socket_path.string() + " did not open: " + s.failure;
  } else if (options.remote_enabled && FAILED(hr = s.OpenTcpListener())) {
    s.failure = "its remote listener (RemoteListen " + HostPortText(options.remote.address, options.remote.port) +
                ") did not open: " + s.failure;
  }
  if (SUCCEEDED(hr)) {
    s.acceptor = sync::Thread::Start([&s] { s.AcceptLoop(); });
    if (!s.acceptor) hr = E_OUTOFMEMORY;
  }
  if (FAILED(hr)) s.Release();
  return hr;
}

void Server::Stop() {
  Impl& s = *impl_;
  if (!s.acceptor) return;
  s.stopping.store(true);
  s.Wake();
  s.acceptor->Join();
  s.acceptor.reset();
  // No new connections from here on (callers still queued are refused by the closed listeners); end
  // the open ones and wait for their calls in progress and their objects.
  s.CloseListeners();
  {
    std::lock_guard<std::mutex> g(s.mu);
    for (auto& c : s.connections) c->Shutdown();
  }
  s.Reap(true);
  s.Release();
}

std::filesystem::path Server::socket_path() const { return impl_->socket_path; }

std::string Server::start_failure() const { return impl_->failure; }

uint16_t Server::remote_port() const { return impl_->tcp_port; }

}  // namespace qvnx::rpc
