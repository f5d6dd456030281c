/*
 * Fills the shell's hook table with small lambdas that pass each call on to the gateway's
 * start-up, worker and logoff functions.
 */
#include "QVNXGateway/gateway/gateway_entry.h"

#include "QVNXGateway/gateway/gateway_startup.h"
#include "QVNXGateway/gateway/main_worker.h"
#include "QVNXGateway/service/gateway_hooks.h"

void AddGatewayWork(GatewayHooks& hooks) {
  hooks.service_startup = [] { return HrServiceStartup(); };
  hooks.gateway_shutdown = [] { GatewayShutdown(); };
  hooks.gw_main = [] { GWMain(); };
  hooks.wait_for_new_mail_threads = [] { return WaitForNewMailThreads(); };
}
