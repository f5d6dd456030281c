#pragma once
// The server side of the four interfaces: one call that arrived over the RPC layer (a method name and
// its in-values) run on the object that implements the interface, and its out-values collected.
//
// Results: the method's own; DISP_E_UNKNOWNNAME for a method the interface does not have (names compare
// without regard to case); DISP_E_BADPARAMCOUNT / DISP_E_TYPEMISMATCH when the in-values do not match
// the method (interface_table.h). Out-values are filled only when the method returned S_OK.

#include <string_view>

#include "common/rpc/qvnx_interfaces.h"
#include "platform/rpc/value.h"

[[nodiscard]] HRESULT InvokeCallList(ICallList& target, std::string_view method, const qvnx::rpc::Values& in,
                       qvnx::rpc::Values& out);
[[nodiscard]] HRESULT InvokeMessaging(IMessaging& target, std::string_view method, const qvnx::rpc::Values& in,
                        qvnx::rpc::Values& out);
[[nodiscard]] HRESULT InvokeClient(IClient& target, std::string_view method, const qvnx::rpc::Values& in, qvnx::rpc::Values& out);
[[nodiscard]] HRESULT InvokeAdmin(IQVNXAdmin& target, std::string_view method, const qvnx::rpc::Values& in,
                    qvnx::rpc::Values& out);
