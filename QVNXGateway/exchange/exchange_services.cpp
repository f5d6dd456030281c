/*
 * Decides whether the gateway may log on by probing two folders on this computer's disk; no
 * service manager is asked. CheckExchangeServices reads HomeDSA and passes it to
 * CheckExchangeServiceStates, which calls GetExchangeServiceState for each service name, and that
 * answer comes from StoreIsUsable alone.
 */
#include "QVNXGateway/exchange/exchange_services.h"

#include <unistd.h>

#include <filesystem>

#include "QVNXGateway/gateway/gateway_startup.h"
#include "QVNXGateway/gateway/service_parameters.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"

namespace fs = std::filesystem;

namespace {

bool StoreIsUsable() {
  const fs::path store = qvnx::base::RootDirectory() / "mapi" / "store";
  std::error_code ec;
  for (const char* folder : {"mts-in", "mts-out"}) {
    const fs::path dir = store / folder;
    // The error_code overload turns a missing or unreadable path into a plain false instead of an
    // exception. Read, write and search permission are all required, on both folders.
    if (!fs::is_directory(dir, ec) || ::access(dir.c_str(), R_OK | W_OK | X_OK) != 0) return false;
  }
  return true;
}

}  // namespace

uint32_t GetExchangeServiceState(const std::string& /*machine*/, const std::string& /*service*/, uint32_t& state) {
  state = StoreIsUsable() ? kServiceRunning : kServiceStopped;
  return ERROR_SUCCESS;
}

HRESULT CheckExchangeServiceStates(const std::string& server) {
  // The three names are answered from the same folders, so an unusable store is normally reported
  // under MSExchangeSA, the first one tried.
  for (const char* service : {"MSExchangeSA", "MSExchangeMTA", "MSExchangeIS"}) {
    uint32_t state = 0;
    if (GetExchangeServiceState(server, service, state) != ERROR_SUCCESS || state != kServiceRunning) {
      return FailStartup(E_FAIL, std::string("the Exchange service ") + service + " on " + server +
                                     " is not running (the gateway store " +
                                     (qvnx::base::RootDirectory() / "mapi" / "store").string() +
                                     " with its MTS-IN and MTS-OUT folders is missing)");
    }
  }
  return S_OK;
}

HRESULT CheckExchangeServices(const std::string& serviceName) {
  std::string homeDsa;
  if (FAILED(GetHomeDSA(serviceName, homeDsa))) {
    return FailStartup(E_FAIL, "the Parameters value HomeDSA (REG_SZ) of the service is missing");
  }
  return CheckExchangeServiceStates(homeDsa);
}
