#pragma once
// The gateway's members of the service shell's hook table: HrServiceStartup, GatewayShutdown, GWMain and
// WaitForNewMailThreads. The program's main installs them (with the local server's class objects)
// before WinMain.

struct GatewayHooks;

// Sets those four members of `hooks`; the others are left as they are.
void AddGatewayWork(GatewayHooks& hooks);
