#pragma once
// The main worker's body, GWMain: wires the service's objects, loads the configuration and hands every
// setting to its object, starts the intake from Exchange (Exchange mode), installs the local server's
// message flow and opens its listeners (class_objects.h), writes the started event (1034), waits for the
// stop, writes the stopping event (1035), closes the listeners (waiting for calls in progress), sets the
// shutdown flag and destroys the objects in the service's order. A listener that cannot open stops the
// service (exit code 1359, an error event that says so).
//
// Settings reach the objects in one place each: HandOverDispatchSettings (dispatcher, modem pool, log,
// statistics) and HandOverMessageSettings (message list, local server's flow) in main_worker.cpp; a
// further hook of an object (daily export, receipt mails) is set there too, so that it is in place
// before the first message can arrive.
//
// Runs on the main worker thread (the service shell's gw_main hook), once, after HrGWLogon succeeded;
// WaitForNewMailThreads (wait_for_new_mail_threads hook) follows on the same thread, also after a fault
// of GWMain. The worker holds a reference to the dispatch lock from GWMain's start to the end of
// WaitForNewMailThreads, so the logoff never frees it under a worker that still runs. The worker's phase
// and that reference live in the process-wide state (section `worker` of process/process_state.h).

#include "platform/base/hresult.h"

void GWMain();

// Exchange mode: the gateway link's wait for the new-mail threads. Then, when GWMain did not finish its
// teardown (a fault), the teardown is finished here; last, the worker's dispatch lock reference goes.
[[nodiscard]] HRESULT WaitForNewMailThreads();

// For the logoff: true when GWMain has not begun; GWMain then never runs its body, and the caller owns
// the objects' teardown. False when the main worker has begun (it tears down, or has torn down, itself).
bool TakeObjectsFromMainWorker();
