/*
 * Binds the snap-in's calls to the real service: the state query, and proxies that are created for
 * the destination Where picks. Callers go through ConnectorService, which returns one shared set
 * by reference, so a replaced function is seen by every later caller.
 */
#include "QVNXAdmin/service_calls.h"

#include "QVNXAdmin/snapin_ids.h"
#include "common/rpc/interface_proxies.h"
#include "platform/service/service_state.h"
#include "platform/share/local_server.h"

namespace qvnxadmin {

namespace {

// This computer: the service that hosts the class by its registration; another: its TLS listener.
qvnx::rpc::Destination Where(const std::string& computer) {
  // An empty host stands for this computer.
  qvnx::rpc::Destination where;
  if (!qvnx::share::IsLocalServer(computer)) where.host = computer;
  return where;
}

template <class Proxy, class Interface>
[[nodiscard]] HRESULT Open(const std::string& computer, std::unique_ptr<Interface>& out) {
  std::unique_ptr<Proxy> proxy;
  const HRESULT hr = Proxy::Create(Where(computer), proxy);
  // Assigned on failure as well, so an object the caller held in `out` before is released either
  // way.
  out = std::move(proxy);
  return hr;
}

}  // namespace

ServiceCalls RealServiceCalls() {
  ServiceCalls calls;
  calls.get_state = [](const std::string& computer, uint32_t& state) {
    return qvnx::service::GetServiceState(computer, kServiceName, state);
  };
  calls.open_call_list = &Open<CallListProxy, ICallList>;
  calls.open_admin = &Open<AdminProxy, IQVNXAdmin>;
  return calls;
}

ServiceCalls& ConnectorService() {
  static ServiceCalls calls = RealServiceCalls();
  return calls;
}

}  // namespace qvnxadmin
