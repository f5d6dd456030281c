#pragma once
// The state of a service on a computer (GetServiceState), as the tools ask it before they call a
// service that may not run:
//   - this computer (as share::IsLocalServer tells it: an empty name, "localhost", the host name or the
//     share layer's LocalServerName, compared without case): the service database and its status record, as qvnx-sc query reads them;
//     a service stopped (or not installed) there whose socket a process serves (the program run in
//     console mode) is running;
//   - another computer: the service-state class of that computer's RPC listener (TLS with the client
//     settings of platform/rpc), which answers from its own service database. A computer whose
//     listener does not answer gives RPC_S_SERVER_UNAVAILABLE (1722).
//
// The result is 0 with the state (SERVICE_STOPPED 1 to SERVICE_PAUSED 7), or the code of the failing
// step (a Win32 code, or the RPC layer's HRESULT when it has none) with the state 0.

#include <cstdint>
#include <string>

#include "platform/com/guid.h"
#include "platform/rpc/server.h"

namespace qvnx::service {

[[nodiscard]] uint32_t GetServiceState(const std::string& machine, const std::string& service, uint32_t& state);

// The class that answers other computers' questions: method "GetServiceState" (service name) ->
// (result, state). A service's RPC server registers it under kServiceStateClsid; callers name the class
// and its interface by the texts, the server by the GUIDs read from them.
inline constexpr const char* kServiceStateClsid = "{9D40512E-8A34-4B69-B60D-495DB72E67DD}";
inline constexpr const char* kServiceStateIid = "{BDA5BADC-CCA2-457E-9ECC-0DE8CDDB962E}";
inline constexpr CLSID CLSID_ServiceState = com::GuidLiteral(kServiceStateClsid);
inline constexpr IID IID_ServiceState = com::GuidLiteral(kServiceStateIid);
qvnx::rpc::ClassObject ServiceStateClass();

}  // namespace qvnx::service
