// RemoveService: keeps the connector object's settings for a following InstallService, deletes the
// object, stops the service "QuorvaneEX" and deletes its entry.

#include "GwInstall/gateway_object.h"
#include "GwInstall/gwinstall.h"
#include "GwInstall/setup_common.h"
#include "platform/base/win32_error.h"
#include "platform/service/service_control.h"
#include "platform/sync/clock.h"

namespace gwinstall {

namespace svc = qvnx::service;

namespace {

constexpr int kStopPolls = 30;
constexpr uint32_t kRequestTimeout = 1053;  // ERROR_SERVICE_REQUEST_TIMEOUT
const char kUnable[] = "Unable to remove the service for the connector.  ";

std::string Failure(const char* what) { return std::string(kUnable) + what + "  Error code %lx was received."; }

bool Step(const std::function<uint32_t()>& step, const char* what) {
  return RetryStep([&] { return HRESULT_FROM_WIN32(step()); },
                   [what](HRESULT hr) { return WithCode(Failure(what), hr); }, kSetupFailure, Icon::kError);
}

// Waits for the stop, 30 polls of a second a round; Retry waits another round. False on Abort.
bool WaitForStop(const std::string& service) {
  for (;;) {
    bool stopped = false;
    for (int poll = 0; poll < kStopPolls && !stopped; ++poll) {
      qvnx::sync::SleepMs(1000);
      svc::ServiceStatus status;
      if (!Step([&] { return svc::QueryServiceStatus(service, status); }, "The status of the service could not be obtained."))
        return false;
      stopped = status.current_state == svc::SERVICE_STOPPED;
    }
    if (stopped) return true;
    Answer a = AskAbortRetryIgnore(kSetupFailure,
                                   "The QuorvaneEX service did not stop in a timely manner.  If there are pages currently "
                                   "being transmitted, you will need to wait for an idle period before performing the "
                                   "installation.",
                                   Icon::kError);
    if (a == Answer::kAbort) return false;
    if (a == Answer::kIgnore) return true;
  }
}

// Opens the service, stops it, waits for it to stop and deletes its entry in this machine's service
// database, asking at each failure. False on Abort.
bool StopAndDeleteService(const std::string& service) {
  svc::ServiceConfig config;
  uint32_t open_rc = ERROR_SUCCESS;
  if (!Step([&] {
        open_rc = svc::QueryServiceConfig(service, config);
        return open_rc == ERROR_SERVICE_DOES_NOT_EXIST ? ERROR_SUCCESS : open_rc;
      },
            "The service could not be opened.")) {
    return false;
  }
  if (open_rc == ERROR_SERVICE_DOES_NOT_EXIST) return true;
  svc::ServiceStatus status;
  if (!Step([&] { return svc::QueryServiceStatus(service, status); }, "The status of the service could not be obtained."))
    return false;
  if (status.current_state != svc::SERVICE_STOPPED) {
    // The stop control is sent once the service's process got it; one that did not report back in time
    // (ERROR_SERVICE_REQUEST_TIMEOUT) is still stopping, and the wait below watches it.
    svc::ServiceStatus answered;
    answered.current_state = svc::SERVICE_STOP_PENDING;
    if (!Step([&] {
          uint32_t rc = svc::ControlService(service, svc::SERVICE_CONTROL_STOP, answered);
          return rc == kRequestTimeout ? ERROR_SUCCESS : rc;
        },
              "The service could not be stopped."))
      return false;
    if (answered.current_state != svc::SERVICE_STOPPED && !WaitForStop(service)) return false;
  }
  return Step([&] { return svc::DeleteService(service); }, "The service could not be deleted.");
}

std::string Text(const char* s) { return s ? s : ""; }

}  // namespace

}  // namespace gwinstall

using namespace gwinstall;

extern "C" int RemoveService(const char* server, const char* service_name, const char* organization,
                             const char* admin_group, const char* routing_group) {
  const std::string service = Text(service_name);
  const std::string name = service + Text(server);
  const ExchangeNames names{"", Text(organization), Text(admin_group), Text(routing_group), Text(server)};
  if (SUCCEEDED(GatewayObjectExists(names, name))) {
    LoadGatewaySettings(names, name);
    HRESULT hr = DeleteGatewayObject(names, name);
    if (FAILED(hr)) {
      ShowBox(kSetupFailure,
              WithCode("The gateway object could not be deleted.  Error code %lx was received.  This should not prevent "
                       "successful completion of the setup program.", hr),
              Icon::kWarning);
    }
  }
  return StopAndDeleteService(service) ? 1 : 0;
}
