#pragma once
// The RPC server of a service: it serves the objects of the classes registered with it to callers on
// this machine (Unix socket $QVNX_ROOT/run/<service>.sock, mode 0660, callers checked by PeerAllowed)
// and, when configured, to remote administrators (TCP, TLS only, client certificate of the configured CA).
//
// Protocol: messages.h. Each connection is greeted, then sends requests one at a time; it holds the
// objects it created under handles of its own (numbers from 1), which no other connection can use.
// Closing the connection (or a malformed frame, an oversized frame, a broken TLS session, which close
// it) releases every object it still holds. Each connection is served by a thread of its own, so calls
// of different connections run at once; a slow call holds up only its own connection.
//
// Time limits and room: a new connection must begin its first request within greeting_timeout_ms; a
// request once begun must arrive whole, and an answer be taken by the caller, within frame_timeout_ms;
// a connection over its limit is closed. Waiting between requests and the calls themselves have no
// limit. When a listener already serves max_connections, a new caller gets the place of the connection
// that has waited longest for its caller (which is closed): one between requests, or one whose request
// or answer is stalled half way, so callers that keep half-sent requests open cannot lock others out.
// Only when every connection has a call being served is the new caller refused with kHrServerTooBusy.
//
// Life: classes are registered before Start; Start opens the listeners (after the objects they serve
// exist); Stop closes the listeners, ends every connection, waits for calls in progress, releases every
// object and joins every thread, so the caller may tear down what the objects use once it returns.
// Start and Stop are called from one thread; the destructor stops.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/com/guid.h"
#include "platform/rpc/peer_access.h"
#include "platform/rpc/rpc_settings.h"
#include "platform/rpc/tls.h"
#include "platform/rpc/value.h"

namespace qvnx::rpc {

// An object served to one connection. The connection's thread makes its calls one after another and
// destroys it after the last one returned; objects of other connections run at the same time, so what
// they share must be guarded by the class.
class ServerObject {
 public:
  virtual ~ServerObject() = default;
  // Runs `method` with the in-values; fills `out` (results of a failed call are not sent). The result
  // goes to the caller as it is. Must not throw (a throw is answered with E_UNEXPECTED).
  [[nodiscard]] virtual HRESULT Invoke(const std::string& method, const Values& in, Values& out) = 0;
};

// Makes a new object of one class that serves the interface `iid` (read from the request's text).
// S_OK with an object, or the failure for the caller (E_NOINTERFACE, E_OUTOFMEMORY, ...).
using ClassObject = std::function<HRESULT(const IID& iid, std::unique_ptr<ServerObject>& object)>;

struct RemoteListenerOptions {
  std::string address;  // empty: every address
  uint16_t port = 0;    // 0: any free port (tests)
  TlsFiles tls;         // ca_file: the CA that signs the accepted client certificates
};

struct ServerOptions {
  std::string service_name;
  AccessPolicy access;
  size_t max_frame_bytes = 0;  // 0: kDefaultMaxFrameBytes
  size_t max_connections = 64;  // per listener; see "Time limits and room" above
  size_t max_objects_per_connection = 256;
  bool remote_enabled = false;
  RemoteListenerOptions remote;
  uint32_t handshake_timeout_ms = 10000;  // a TLS client must finish its handshake within this time
  uint32_t greeting_timeout_ms = 10000;   // a new connection must begin its first request within this time
  uint32_t frame_timeout_ms = 10000;      // a begun frame must arrive (or an answer be taken) within this time
};

// The options of `service_name` from the registry settings (rpc_settings.h): the access group's policy
// and, when RemoteListen is set, the TLS listener. E_INVALIDARG when RemoteListen cannot be read; `why`
// (when given) then names the setting, its value and what it must be.
[[nodiscard]] HRESULT ServerOptionsFromSettings(const std::string& service_name, ServerOptions& options,
                                                std::string* why = nullptr);

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Registers the class `clsid` (a second registration replaces the first). Before Start only.
  // Requests name classes and interfaces in the braced text form, in either letter case; a text that is
  // no GUID names no class (REGDB_E_CLASSNOTREG) and no interface (E_NOINTERFACE).
  void RegisterClassObject(const CLSID& clsid, ClassObject class_object);

  // Opens the listeners and starts serving. E_INVALIDARG for a service name that cannot name a socket
  // (or a socket path that is too long), HRESULT_FROM_WIN32(ERROR_SERVICE_ALREADY_RUNNING) when another
  // server answers on the socket, kHrTlsFailed when the TLS files cannot be loaded, the socket error as
  // an HRESULT otherwise. On failure nothing stays open.
  [[nodiscard]] HRESULT Start(const ServerOptions& options);
  void Stop();

  // After a failed Start (empty otherwise): which listener did not open, and why (the file or setting
  // that is wrong, or the system's text), e.g. "its remote listener (RemoteListen 127.0.0.1:7461) did
  // not open: the CA file "/x/rpc/client-ca.pem" cannot be loaded".
  std::string start_failure() const;

  std::filesystem::path socket_path() const;
  // The bound port of the TLS listener (0 when there is none).
  uint16_t remote_port() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace qvnx::rpc
