#pragma once
// The work the service shell hands over to the gateway: start-up, the main worker's body, the wait for the
// new-mail threads, the logoff, the local server's class objects, and the standalone defaults of the
// "RegSVService" verb. The shell calls them through this table; main.cpp installs the real functions
// before WinMain, tests install their own.
//
// Every member may be left empty: it then keeps its default, which succeeds (for the main worker's body:
// waits for the stop event; for the standalone defaults: WriteStandaloneDefaults itself). The table is
// read by the shell's threads; set it only before WinMain or ServiceMain runs. It lives in the
// process-wide state (section `wiring` of process/process_state.h).

#include <functional>

#include "platform/base/hresult.h"

struct GatewayHooks {
  // HrServiceStartup: gateway start-up on the service thread. A failure stops the service with 1069.
  std::function<HRESULT()> service_startup;
  // GatewayShutdown: the logoff (event 1036), after the main worker ended or the start-up was undone.
  std::function<void()> gateway_shutdown;
  // GWMain: the main worker's body; runs until the stop event is set. A fault (C++ exception or fatal
  // signal) stops the service with 1359.
  std::function<void()> gw_main;
  // WaitForNewMailThreads: after GWMain, before main done.
  std::function<HRESULT()> wait_for_new_mail_threads;
  // COM for the service: initialise, set the security and register the four class objects, on the
  // service thread after a successful start-up (so their events carry the mode's event source) and
  // before the main worker starts; and the reverse (revoke, release, uninitialise) after the service
  // thread ended. When registration fails the service stops with 1359 before the main worker runs.
  std::function<HRESULT()> register_class_objects;
  std::function<void()> revoke_class_objects;
  // WriteStandaloneDefaults: the standalone registry defaults, called by "RegSVService".
  std::function<HRESULT()> write_standalone_defaults;
};

// Installs `hooks`; empty members take the defaults.
void SetGatewayHooks(const GatewayHooks& hooks);
// The table in force (every member set).
const GatewayHooks& GetGatewayHooks();
