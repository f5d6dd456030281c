#pragma once
// The connector logon: chooses Exchange or standalone mode by the service name, writes the starting
// event (1033), creates the service's objects (gateway_objects.h) and, in Exchange mode, the reminder
// manager and the gateway's global domain identifier, and hands the gateway link an event source.
//
// Runs once, on the service thread, from HrServiceStartup, before the main worker exists. S_OK, or the
// failure; on failure exit code 1359 and the stop event are set, the reason is noted for the start-up's
// error event (FailStartup), and nothing the logon created is left behind.

#include "platform/base/hresult.h"

[[nodiscard]] HRESULT HrGWLogon();
