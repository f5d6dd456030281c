// The connector program: everything happens in the service shell; the hooks hand it the gateway's work
// and the local server's class objects.

#include <cstdio>
#include <string>
#include <vector>

#include "QVNXGateway/com/class_objects.h"
#include "QVNXGateway/exchange/exchange_wiring.h"
#include "QVNXGateway/gateway/exchange_link.h"
#include "QVNXGateway/gateway/gateway_entry.h"
#include "QVNXGateway/reminders/reminder_link.h"
#include "QVNXGateway/service/gateway_hooks.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/service/service_shell.h"
#include "platform/base/root.h"

int main(int argc, char** argv) {
  qvnx::base::ProtectCreatedFiles();
  // The Exchange side: reports and mail submission, and the reminder manager.
  ExchangeLink link;
  AddExchangeLinkParts(link);
  AddReminderWork(link);
  SetExchangeLink(link);
  GatewayHooks hooks;
  AddGatewayWork(hooks);
  hooks.register_class_objects = [] { return RegisterClassObjects(); };
  hooks.revoke_class_objects = [] { RevokeClassObjects(); };
  SetGatewayHooks(hooks);
  int status = WinMain(std::vector<std::string>(argv + 1, argv + argc));
  // In console mode the exit code a service would report to the service control manager is not seen by
  // anyone; a script that ran the console service learns of a failed run from the exit status instead.
  uint32_t code = Process().exit_code.load();
  if (status == 0 && !IsServiceMode() && code != 0) {
    std::fprintf(stderr, "%s stopped with exit code %u\n", GetServiceName().c_str(), code);
    return 1;
  }
  return status;
}
