// RemoveService: stops the service "QuorvaneEX" (waiting out a start under way), keeps the connector
// object's settings for a following InstallService, deletes the object and then the service's entry.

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

// Waits until `done` holds for the service's state, 30 polls of a second a round; after each round the
// timeout box: Retry waits another round, Ignore goes on. False on Abort.
bool WaitFor(const std::string& service, const std::function<bool(uint32_t)>& done) {
  for (;;) {
    for (int poll = 0; poll < kStopPolls; ++poll) {
      qvnx::sync::SleepMs(1000);
      svc::ServiceStatus status;
      if (!Step([&] { return svc::QueryServiceStatus(service, status); }, "The status of the service could not be obtained."))
        return false;
      if (done(status.current_state)) return true;
    }
    Answer a = AskAbortRetryIgnore(kSetupFailure,
                                   "The QuorvaneEX service did not stop in a timely manner.  If there are pages currently "
                                   "being transmitted, you will need to wait for an idle period before performing the "
                                   "installation.",
                                   Icon::kError);
    if (a == Answer::kAbort) return false;
    if (a == Answer::kIgnore) return true;
  }
}

bool Stopped(uint32_t state) { return state == svc::SERVICE_STOPPED; }
bool NotStarting(uint32_t state) { return state != svc::SERVICE_START_PENDING; }

// Opens the service and stops it, asking at each failure; `exists` tells whether there is a service
// entry. A service still starting takes no stop: its start is waited out first. False on Abort.
bool StopService(const std::string& service, bool& exists) {
  svc::ServiceConfig config;
  uint32_t open_rc = ERROR_SUCCESS;
  if (!Step([&] {
        open_rc = svc::QueryServiceConfig(service, config);
        return open_rc == ERROR_SERVICE_DOES_NOT_EXIST ? ERROR_SUCCESS : open_rc;
      },
            "The service could not be opened.")) {
    return false;
  }
  exists = open_rc != ERROR_SERVICE_DOES_NOT_EXIST;
  if (!exists) return true;
  svc::ServiceStatus status;
  auto query = [&] {
    return Step([&] { return svc::QueryServiceStatus(service, status); }, "The status of the service could not be obtained.");
  };
  if (!query()) return false;
  if (status.current_state == svc::SERVICE_START_PENDING && (!WaitFor(service, NotStarting) || !query())) return false;
  if (Stopped(status.current_state)) return true;
  if (status.current_state != svc::SERVICE_STOP_PENDING) {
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
    if (Stopped(answered.current_state)) return true;
  }
  return WaitFor(service, Stopped);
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
  // The service stops before its connector object goes: a stop that is refused or abandoned leaves the
  // connector as it was, and no running connector loses its object.
  bool exists = false;
  if (!StopService(service, exists)) return 0;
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
  if (!exists) return 1;
  return Step([&] { return svc::DeleteService(service); }, "The service could not be deleted.") ? 1 : 0;
}
