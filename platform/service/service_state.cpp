/*
 * Finds out which state a service is in, on this computer or on another. Both ways end in the same
 * local lookup: a local question reads the service database directly, while a remote one calls an
 * RPC object whose server side runs that lookup on its own machine and sends back the result code
 * and the state as two numbers. A stopped or unreadable service still counts as running when
 * something accepts a connection on its socket.
 */
#include "platform/service/service_state.h"

#include <unistd.h>

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/rpc/client.h"
#include "platform/rpc/endpoints.h"
#include "platform/rpc/rpc_errors.h"
#include "platform/service/service_control.h"
#include "platform/share/local_server.h"

namespace qvnx::service {

namespace {

// Whether a process serves the service's socket: a connector run in console mode ("NOTSERV") keeps no
// status record (or the service's record says stopped), yet it runs and answers its callers.
bool ServesSocket(const std::string& service) {
  // The name becomes part of a socket path, so an invalid one is turned away before the path is
  // built.
  if (!rpc::IsValidServiceName(service)) return false;
  const int fd = rpc::ConnectUnix(rpc::ServiceSocketPath(service));
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

uint32_t LocalState(const std::string& service, uint32_t& state) {
  ServiceStatus status;
  const uint32_t result = QueryServiceStatus(service, status);
  if (result == 0) state = status.current_state;
  // The socket is tried only when the database says stopped or fails, so a service that reports
  // PAUSED (7) keeps that state. When nothing serves the socket either, the database's own code is
  // returned.
  if ((result != 0 || state == SERVICE_STOPPED) && ServesSocket(service)) {
    state = SERVICE_RUNNING;
    return 0;
  }
  return result;
}

// A failure of the RPC layer as the code the callers report.
uint32_t RpcCode(HRESULT hr) {
  // For example 0x800706BA, a Win32 code wrapped in an HRESULT, becomes 1722 again; an HRESULT of
  // another facility is passed on whole.
  return HRESULT_FACILITY(hr) == FACILITY_WIN32 ? HRESULT_CODE(hr) : static_cast<uint32_t>(hr);
}

class ServiceStateObject : public rpc::ServerObject {
 public:
  HRESULT Invoke(const std::string& method, const rpc::Values& in, rpc::Values& out) override {
    if (method != "GetServiceState") return rpc::DISP_E_UNKNOWNNAME;
    if (in.size() != 1 || !rpc::IsText(in[0])) return E_INVALIDARG;
    uint32_t state = 0;
    const uint32_t result = LocalState(std::get<std::string>(in[0]), state);
    // A failed lookup travels as data beside S_OK, so the caller can tell it from a failure of the
    // call itself.
    out = {static_cast<int32_t>(result), static_cast<int32_t>(state)};
    return S_OK;
  }
};

}  // namespace

uint32_t GetServiceState(const std::string& machine, const std::string& service, uint32_t& state) {
  state = 0;
  if (share::IsLocalServer(machine)) return LocalState(service, state);
  std::unique_ptr<rpc::RemoteObject> object;
  HRESULT hr = rpc::CreateInstance(kServiceStateClsid, kServiceStateIid, rpc::Destination{"", machine}, object);
  if (FAILED(hr)) return RpcCode(hr);
  rpc::Values out;
  hr = object->Invoke("GetServiceState", {service}, out);
  if (FAILED(hr)) return RpcCode(hr);
  // The reply comes from another computer, and std::get throws on a value of the wrong type, so
  // count and types are checked first.
  if (out.size() != 2 || !rpc::IsNumber(out[0]) || !rpc::IsNumber(out[1])) return RpcCode(rpc::kHrInvalidData);
  const auto result = static_cast<uint32_t>(std::get<int32_t>(out[0]));
  if (result == 0) state = static_cast<uint32_t>(std::get<int32_t>(out[1]));
  return result;
}

rpc::ClassObject ServiceStateClass() {
  return [](const IID& iid, std::unique_ptr<rpc::ServerObject>& object) -> HRESULT {
    if (!(iid == IID_ServiceState)) return E_NOINTERFACE;
    object = std::make_unique<ServiceStateObject>();
    return S_OK;
  };
}

}  // namespace qvnx::service
