#pragma once
// The local server's class objects in the running service: the service thread registers them after the
// start-up (before the main worker runs) and the service entry revokes them after that thread ended
// (the register_class_objects and revoke_class_objects hooks of QVNXGateway/service/gateway_hooks.h).
//
// Registering makes one instance each of CFactory, CFactoryMessaging, CFactoryAdmin and CFactoryClient
// and registers them in that order with the service's RPC server under the class ids of CQVNXStatus,
// CQVNXMessaging, CQVNXAdmin and CQVNXClient. The listeners are open only while the service can take
// calls: from OpenClassListeners (the main worker, once the service's objects exist and the message
// flow is installed) to CloseClassListeners (the main worker, before it tears those objects down), and
// only while the classes are registered; whichever of registering and OpenClassListeners comes last
// opens them (in the service, registering comes first). They are: the Unix socket
// $QVNX_ROOT/run/<service name>.sock for root, the service's own account and the members of the
// configured access group (HKLM\SOFTWARE\Quorvane\Rpc "AccessGroup", default "qvnxadmin"; a group that
// does not exist leaves only root and the service's account, and says so in an error event), and the TLS
// listener when "RemoteListen" is set (platform/rpc/rpc_settings.h). Listeners that cannot open are
// said in an error event (1001) naming the listener and the setting or file. Calls of the RPC layer
// become calls of the classes' interfaces through their stubs (common/rpc/interface_stubs.h).
//
// Closing (and revoking, which closes first) ends every connection, waits for calls in progress,
// releases every object and joins the server's threads; revoking then releases the factories, in the
// reverse order. All four functions may be called from any thread; each runs alone.

#include "platform/base/hresult.h"
#include "platform/rpc/server.h"

// With the service's name (GetServiceName) and the registry settings. S_OK; E_UNEXPECTED when the
// classes are registered already; the failure of the settings (nothing registered then); or, when
// OpenClassListeners came first, the failure of opening the listeners (the classes stay registered,
// nothing open).
[[nodiscard]] HRESULT RegisterClassObjects();
// With options of the caller's (tests).
[[nodiscard]] HRESULT RegisterClassObjects(const qvnx::rpc::ServerOptions& options);
// The service can take calls: opens the listeners. S_OK (also when open already); S_FALSE when no
// classes are registered yet (registering opens them); the failure of qvnx::rpc::Server::Start
// otherwise (nothing open then).
[[nodiscard]] HRESULT OpenClassListeners();
// The service can no longer take calls: closes the listeners and ends every connection (waiting for
// calls in progress); the classes stay registered. Harmless when closed.
void CloseClassListeners();
// Closes, and forgets the classes (and that the service could take calls).
void RevokeClassObjects();
