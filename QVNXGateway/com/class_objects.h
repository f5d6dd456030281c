#pragma once
// The local server's class objects in the running service: the service entry registers them after it
// started the service thread and revokes them after that thread ended (the register_class_objects and
// revoke_class_objects hooks of QVNXGateway/service/gateway_hooks.h).
//
// Registering makes one instance each of CFactory, CFactoryMessaging, CFactoryAdmin and CFactoryClient,
// registers them in that order with the service's RPC server under the class ids of CQVNXStatus,
// CQVNXMessaging, CQVNXAdmin and CQVNXClient, and then opens the listeners: the Unix socket
// $QVNX_ROOT/run/<service name>.sock for root, the service's own account and the members of the
// configured access group (HKLM\SOFTWARE\Quorvane\Rpc "AccessGroup", default "qvnxadmin"; a group that
// does not exist leaves only root and the service's account, and says so in a trace), and the TLS
// listener when "RemoteListen" is set (platform/rpc/rpc_settings.h). Calls of the RPC layer become calls
// of the classes' interfaces through their stubs (common/rpc/interface_stubs.h).
//
// Revoking closes the listeners, ends every connection, waits for calls in progress and releases every
// object, and only then releases the factories, in the reverse order.

#include "platform/base/hresult.h"
#include "platform/rpc/server.h"

// With the service's name (GetServiceName) and the registry settings. S_OK, or the failure of the
// settings or of opening the listeners (nothing stays registered then).
HRESULT RegisterClassObjects();
// With options of the caller's (tests).
HRESULT RegisterClassObjects(const qvnx::rpc::ServerOptions& options);
void RevokeClassObjects();
