#include "QVNXGateway/gateway/connector_logon.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/gateway/exchange_link.h"
#include "QVNXGateway/gateway/gateway_mode.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/gateway/gateway_startup.h"
#include "QVNXGateway/gateway/service_parameters.h"
#include "QVNXGateway/gateway/x400_address.h"
#include "common/config/product_names.h"
#include "QVNXGateway/process/service_process.h"
#include "common/device/pin_scramble_table.h"
#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceService, text); }

// The service keeps all its state under the root: settings (registry), program directory, logs, run
// files. A root that cannot be used would leave the service running on defaults and losing its
// counters, so the start-up refuses it. A service key that does not exist yet is fine (defaults).
[[nodiscard]] HRESULT CheckServiceRoot(const GatewayMode& mode) {
  const std::filesystem::path root = qvnx::base::RootDirectory();
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec) || ::access(root.c_str(), R_OK | W_OK | X_OK) != 0) {
    return FailStartup(E_ACCESSDENIED, "the root directory " + root.string() + " cannot be used");
  }
  qvnx::registry::RegKey key;
  uint32_t err = key.Open(qvnx::registry::Hive::kLocalMachine, qvnx::service::ServiceKeyPath(mode.ServiceName));
  if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND) {
    return FailStartup(HRESULT_FROM_WIN32(err), qvnx::base::Format("the registry under %s cannot be read (error %u)",
                                                                   root.c_str(), err));
  }
  return S_OK;
}

// A failure of the logon: stop the service with 1359, undo what the logon made, and return `hr`.
[[nodiscard]] HRESULT FailLogon(HRESULT hr, const std::string& why) {
  (void)FailStartup(hr, why);  // it answers `hr` again, returned below
  SetServiceExitCode(kExitInternalError, 0);
  SignalServiceStop();
  if (IsExchangeMode()) {
    const ExchangeLink& link = GetExchangeLink();
    if (link.free_global_domain_id) link.free_global_domain_id();
    if (link.destroy_reminder_manager) link.destroy_reminder_manager();
  }
  DestroyGatewayObjects();
  ReleaseDispatchLock();
  // A failed start-up has no logoff: what the gateway link's logon made is released here.
  if (IsExchangeMode()) {
    if (const auto& logoff = GetExchangeLink().logoff) logoff();
  }
  return hr;
}

[[nodiscard]] HRESULT ExchangeLogonSteps() {
  const ExchangeLink& link = GetExchangeLink();
  HRESULT hr = link.create_reminder_manager ? link.create_reminder_manager() : S_OK;
  if (FAILED(hr)) return FailLogon(hr, "the reminder manager could not be created");
  Trace("B");
  std::string x400;
  hr = GetGatewayX400Address(x400);
  if (FAILED(hr)) {
    return FailLogon(hr, "the gateway's X.400 address could not be read from the default recipient policy "
                         "(Parameters HomeDSA and SiteDN, and the directory)");
  }
  Trace(x400);
  Trace("G");
  hr = link.build_global_domain_id ? link.build_global_domain_id(x400) : S_OK;
  if (FAILED(hr)) return FailLogon(hr, "the gateway's global domain identifier could not be built from " + x400);
  return S_OK;
}

// Loads the PIN scrambling table of the process; a setting that is not a valid table is said once
// (this runs once a process), and the built-in table serves.
void CheckPinScrambleTable() {
  if (device::CurrentPinScrambleTableSource() != device::PinTableSource::kBadSetting) return;
  ReportErrorEvent(kEventText,
                   "The PinScrambleTable setting under HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane\\Devices is not "
                   "ten rows of ten digits, each row holding every digit once; the built-in table is used.");
}

}  // namespace

HRESULT HrGWLogon() {
  const std::string service = GetServiceName();
  const GatewayMode& mode = SelectGatewayMode(service);
  SetEventSourceName(mode.ServiceName);

  ReportInfoEvent(kEventServiceStarting, mode.DisplayName, product::kVersion);
  Trace("A");
  ReadDebugMask();
  CheckPinScrambleTable();

  HRESULT hr = CheckServiceRoot(mode);
  if (FAILED(hr)) return FailLogon(hr, "");
  std::string homeDsa;
  if (FAILED(GetHomeDSA(service, homeDsa))) homeDsa.clear();
  hr = CreateGatewayObjects(mode, homeDsa);
  if (FAILED(hr)) return FailLogon(hr, "the service's objects could not be created");

  if (mode.ExchangeMode) {
    hr = ExchangeLogonSteps();
    if (FAILED(hr)) return hr;
  }

  Trace("H");
  hr = SetGatewayEventSource(RegisterGatewayEventSource());
  if (SUCCEEDED(hr)) {
    Trace("I");
    Trace("J");
  } else {
    return FailLogon(hr, "the event source could not be handed to the gateway link");
  }
  Trace("K");
  return hr;
}
