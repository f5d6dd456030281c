#include "platform/rpc/client.h"

#include <errno.h>
#include <unistd.h>

#include "platform/base/win32_error.h"
#include "platform/net/socket_calls.h"
#include "platform/registry/registry.h"
#include "platform/rpc/class_notice.h"
#include "platform/rpc/endpoints.h"
#include "platform/rpc/frame.h"
#include "platform/rpc/messages.h"
#include "platform/rpc/rpc_errors.h"
#include "platform/rpc/rpc_settings.h"
#include "platform/rpc/tls.h"

namespace qvnx::rpc {
namespace {

constexpr uint32_t kConnectTimeoutMs = 10000;

[[nodiscard]] HRESULT ConnectLocal(const std::string& service, std::unique_ptr<Channel>& channel) {
  if (!IsValidServiceName(service)) return E_INVALIDARG;
  int fd = ConnectUnix(ServiceSocketPath(service));
  // The socket's mode (or its directory's) keeps this account out: that is a refusal, not a missing server.
  if (fd < 0) return errno == EACCES || errno == EPERM ? E_ACCESSDENIED : CO_E_SERVER_EXEC_FAILURE;
  channel = MakeSocketChannel(fd);
  return S_OK;
}

[[nodiscard]] HRESULT ConnectRemote(const std::string& where, std::unique_ptr<Channel>& channel) {
  std::string host;
  uint16_t port = 0;
  if (!ParseHostPort(where, kDefaultRemotePort, host, port) || host.empty()) return E_INVALIDARG;
  ClientSettings settings = ReadClientSettings();
  TlsFiles files{settings.certificate_file, settings.key_file, settings.server_ca_file};
  // A client without its certificate files still tries: the server then refuses it with its own answer.
  if (::access(files.certificate_file.c_str(), R_OK) != 0) files.certificate_file.clear();
  std::unique_ptr<TlsContext> tls;
  HRESULT hr = TlsContext::ForClient(files, tls);
  if (FAILED(hr)) return hr;
  int fd = ConnectTcp(host, port, kConnectTimeoutMs);
  if (fd < 0) return kHrServerUnavailable;
  SetSocketTimeouts(fd, kConnectTimeoutMs);
  hr = tls->Connect(fd, host, channel);
  if (FAILED(hr)) {
    net::Sys().Close(fd);
    return hr;
  }
  return S_OK;
}

}  // namespace

HRESULT FindClassService(std::string_view clsid, std::string& service) {
  registry::RegKey cls;
  std::string appid;
  registry::RegKey app;
  uint32_t rc = cls.Open(registry::Hive::kClassesRoot, "CLSID\\" + std::string(clsid));
  if (rc == ERROR_SUCCESS) rc = cls.QueryString("AppID", appid);
  if (rc == ERROR_SUCCESS) rc = app.Open(registry::Hive::kClassesRoot, "AppID\\" + appid);
  if (rc == ERROR_SUCCESS) rc = app.QueryString("LocalService", service);
  if (rc == ERROR_SUCCESS && !service.empty()) return S_OK;
  // Without a registration this caller can read (members of the access group cannot read the
  // registry), the running service that names the class in its notice serves it.
  if (SUCCEEDED(FindNoticedClassService(clsid, service))) return S_OK;
  // Only a registration that is not there is "not registered"; a store that cannot be read says so.
  bool missing = rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND || rc == ERROR_INVALID_DATA;
  return missing ? REGDB_E_CLASSNOTREG : HRESULT_FROM_WIN32(rc);
}

Connection::Connection(std::unique_ptr<Channel> channel, size_t max_frame_bytes)
    : channel_(std::move(channel)), max_frame_bytes_(max_frame_bytes == 0 ? kDefaultMaxFrameBytes : max_frame_bytes) {}

Connection::~Connection() = default;

HRESULT Connection::Open(const Destination& where, std::string_view clsid, std::shared_ptr<Connection>& out,
                         size_t max_frame_bytes) {
  std::unique_ptr<Channel> channel;
  HRESULT hr;
  if (!where.host.empty()) {
    hr = ConnectRemote(where.host, channel);
  } else {
    std::string service = where.service;
    hr = service.empty() ? FindClassService(clsid, service) : S_OK;
    if (SUCCEEDED(hr)) hr = ConnectLocal(service, channel);
  }
  if (FAILED(hr)) return hr;
  std::shared_ptr<Connection> c(new Connection(std::move(channel), max_frame_bytes));
  std::string body;
  HRESULT greeting = S_OK;
  // A server greets at once; one that does not within the time is not serving.
  SetSocketTimeouts(c->channel_->fd(), kConnectTimeoutMs);
  FrameStatus status = ReadFrame(*c->channel_, c->max_frame_bytes_, body);
  if (status != FrameStatus::kOk || !DecodeGreeting(body, greeting)) {
    // A TLS server that refuses our certificate ends the session right after the handshake. A local
    // server that ends the connection without a greeting (it is stopping) is not serving.
    if (!where.host.empty()) return kHrTlsFailed;
    return status == FrameStatus::kOk ? kHrInvalidData : CO_E_SERVER_EXEC_FAILURE;
  }
  if (FAILED(greeting)) return greeting;
  SetSocketTimeouts(c->channel_->fd(), 0);
  out = std::move(c);
  return S_OK;
}

HRESULT Connection::Roundtrip(const std::string& request, Response& response) {
  std::lock_guard<std::mutex> g(mu_);
  if (broken_) return RPC_E_DISCONNECTED;
  if (request.size() > max_frame_bytes_) return kHrClientCantMarshal;
  std::string body;
  if (!WriteFrame(*channel_, request) || ReadFrame(*channel_, max_frame_bytes_, body) != FrameStatus::kOk) {
    broken_ = true;
    channel_->Shutdown();
    return RPC_E_DISCONNECTED;
  }
  if (!DecodeResponse(body, response)) {
    // Nothing later on this stream can be trusted to line up with its request.
    broken_ = true;
    channel_->Shutdown();
    return kHrInvalidData;
  }
  return response.hr;
}

HRESULT Connection::CreateObject(std::string_view clsid, std::string_view iid, uint32_t& handle) {
  Request r;
  r.op = Op::kCreate;
  r.clsid = clsid;
  r.iid = iid;
  Response response;
  HRESULT hr = Roundtrip(EncodeRequest(r), response);
  if (SUCCEEDED(hr) && response.handle == 0) return kHrInvalidData;
  handle = response.handle;
  return hr;
}

HRESULT Connection::Invoke(uint32_t handle, std::string_view method, const Values& in, Values& out) {
  Request r;
  r.op = Op::kCall;
  r.handle = handle;
  r.method = method;
  r.in = in;
  Response response;
  HRESULT hr = Roundtrip(EncodeRequest(r), response);
  out = std::move(response.out);
  return hr;
}

HRESULT Connection::ReleaseObject(uint32_t handle) {
  Request r;
  r.op = Op::kRelease;
  r.handle = handle;
  Response response;
  return Roundtrip(EncodeRequest(r), response);
}

RemoteObject::RemoteObject(std::shared_ptr<Connection> connection, uint32_t handle)
    : connection_(std::move(connection)), handle_(handle) {}

RemoteObject::~RemoteObject() {
  // Nobody is left to tell: a release that fails (the connection broke) leaves the object to the server,
  // which releases a connection's objects when the connection ends.
  (void)connection_->ReleaseObject(handle_);
}

HRESULT RemoteObject::Invoke(std::string_view method, const Values& in, Values& out) {
  return connection_->Invoke(handle_, method, in, out);
}

HRESULT CreateInstance(std::string_view clsid, std::string_view iid, const Destination& where,
                       std::unique_ptr<RemoteObject>& out) {
  std::shared_ptr<Connection> connection;
  HRESULT hr = Connection::Open(where, clsid, connection);
  if (FAILED(hr)) return hr;
  uint32_t handle = 0;
  hr = connection->CreateObject(clsid, iid, handle);
  if (FAILED(hr)) return hr;
  out = std::make_unique<RemoteObject>(std::move(connection), handle);
  return hr;
}

}  // namespace qvnx::rpc
