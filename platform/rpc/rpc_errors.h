#pragma once
// Result codes of the RPC layer, as the callers of the local server's classes see them. Codes the
// classes themselves return pass through unchanged.

#include "platform/base/hresult.h"
#include "platform/com/com_errors.h"

namespace qvnx::rpc {

// The server cannot be reached: no local server of that service (CO_E_SERVER_EXEC_FAILURE, from
// platform/com) or no remote listener at that address (RPC_S_SERVER_UNAVAILABLE as an HRESULT).
inline constexpr HRESULT kHrServerUnavailable = HRESULT_FROM_WIN32(1722);
// The server serves as many connections as it can (RPC_S_SERVER_TOO_BUSY as an HRESULT).
inline constexpr HRESULT kHrServerTooBusy = HRESULT_FROM_WIN32(1723);
// A TLS connection could not be set up: a certificate was refused, the handshake failed, or the
// certificate files could not be loaded (CERT_E_CHAINING).
inline constexpr HRESULT kHrTlsFailed = MakeHResult(0x800B010A);
// A frame of the other side could not be understood (RPC_E_INVALID_DATAPACKET).
inline constexpr HRESULT kHrInvalidData = MakeHResult(0x80010009);
// A request or a result is larger than the frame limit (RPC_E_CLIENT_CANTMARSHAL_DATA /
// RPC_E_SERVER_CANTMARSHAL_DATA).
inline constexpr HRESULT kHrClientCantMarshal = MakeHResult(0x8001000B);
inline constexpr HRESULT kHrServerCantMarshal = MakeHResult(0x8001000D);
// Method dispatch: unknown method name, wrong number of arguments, argument of the wrong kind.
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);

}  // namespace qvnx::rpc
