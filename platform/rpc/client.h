#pragma once
// The client side of the RPC layer: objects of a service's classes created by class id, their methods
// called, and the objects released, as a program that uses the local server's classes does.
//
// Where an object is made (Destination):
// - on this machine (no host): the service named, or else the one that hosts the class: the class's
//   registration HKCR\CLSID\{clsid} value "AppID" names HKCR\AppID\{appid}, whose "LocalService" is the
//   service, or, when the caller has no registration it can read (the registry is its owner's alone),
//   the running service whose notice names the class (class_notice.h); its socket is
//   $QVNX_ROOT/run/<service>.sock;
// - on another machine (host): the service's TLS listener at host[:port] (kDefaultRemotePort), with the
//   client certificate, key and the servers' CA of the client settings (rpc_settings.h); the server's
//   certificate must name the host.
//
// Results: REGDB_E_CLASSNOTREG (class not registered here and no service named), CO_E_SERVER_EXEC_FAILURE
// (no local server answers), kHrServerUnavailable (no remote listener answers), kHrTlsFailed (TLS
// refused either way, which is what a remote server without our certificate does), E_ACCESSDENIED (the
// local server does not serve this account), kHrServerTooBusy, RPC_E_DISCONNECTED (the connection was
// lost; every later call of its objects gives it too), kHrInvalidData (an answer that cannot be read),
// kHrClientCantMarshal (a request above the frame limit, not sent), and the server's own results.
//
// Threads: a Connection serialises its requests (one request and its answer at a time), so objects that
// share one may be used from several threads; calls wait without a time limit for their answer.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/com/com_errors.h"
#include "platform/rpc/channel.h"
#include "platform/rpc/messages.h"
#include "platform/rpc/value.h"

namespace qvnx::rpc {

struct Destination {
  std::string service;  // empty: the service that hosts the class (local only)
  std::string host;     // empty: this machine; otherwise "host", "host:port" or "[v6]:port"
};

// The service that hosts `clsid` by its registration or a running service's notice (see above): S_OK,
// REGDB_E_CLASSNOTREG, or the registry's failure when it cannot be read and no notice names the class.
[[nodiscard]] HRESULT FindClassService(std::string_view clsid, std::string& service);

class Connection {
 public:
  // Connects and reads the server's greeting. `clsid` picks the service when the destination names
  // none. `max_frame_bytes` 0: kDefaultMaxFrameBytes.
  [[nodiscard]] static HRESULT Open(const Destination& where, std::string_view clsid, std::shared_ptr<Connection>& out,
                      size_t max_frame_bytes = 0);
  ~Connection();

  [[nodiscard]] HRESULT CreateObject(std::string_view clsid, std::string_view iid, uint32_t& handle);
  [[nodiscard]] HRESULT Invoke(uint32_t handle, std::string_view method, const Values& in, Values& out);
  [[nodiscard]] HRESULT ReleaseObject(uint32_t handle);

 private:
  Connection(std::unique_ptr<Channel> channel, size_t max_frame_bytes);
  [[nodiscard]] HRESULT Roundtrip(const std::string& request, Response& response);

  std::mutex mu_;
  std::unique_ptr<Channel> channel_;
  const size_t max_frame_bytes_;
  bool broken_ = false;
};

// One object of a server, released when destroyed (a failed release is ignored: the connection
// releases whatever it still holds when it closes).
class RemoteObject {
 public:
  RemoteObject(std::shared_ptr<Connection> connection, uint32_t handle);
  ~RemoteObject();
  RemoteObject(const RemoteObject&) = delete;
  RemoteObject& operator=(const RemoteObject&) = delete;

  [[nodiscard]] HRESULT Invoke(std::string_view method, const Values& in, Values& out);

 private:
  std::shared_ptr<Connection> connection_;
  const uint32_t handle_;
};

// Opens a connection of its own and creates the object there.
[[nodiscard]] HRESULT CreateInstance(std::string_view clsid, std::string_view iid, const Destination& where,
                       std::unique_ptr<RemoteObject>& out);

}  // namespace qvnx::rpc
