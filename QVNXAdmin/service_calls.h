#pragma once
// How the snap-in reaches the connector service of a connector's computer: the service state from the
// computer's service control manager (platform/service GetServiceState), and the service's objects
// through platform/rpc's client proxies: on this computer over the service's socket, on another over
// its TLS listener. Replaceable as a whole, for tests of the code above it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/rpc/qvnx_interfaces.h"
#include "platform/base/hresult.h"

namespace qvnxadmin {

struct ServiceCalls {
  std::function<uint32_t(const std::string& computer, uint32_t& state)> get_state;
  std::function<HRESULT(const std::string& computer, std::unique_ptr<ICallList>& out)> open_call_list;
  std::function<HRESULT(const std::string& computer, std::unique_ptr<IQVNXAdmin>& out)> open_admin;
};

// The calls in use (the real ones unless a test replaced them).
ServiceCalls& ConnectorService();
ServiceCalls RealServiceCalls();

}  // namespace qvnxadmin
