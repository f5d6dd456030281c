#pragma once
// Identifiers of the connector's local server: its four classes, their interfaces and the type library.

#include <cstdint>

#include "platform/base/guid.h"

// All share the tail 0512-11D5-99F8-0000D1109681.
#define QVNX_GATEWAY_GUID(first) {first, 0x0512, 0x11D5, {0x99, 0xF8, 0x00, 0x00, 0xD1, 0x10, 0x96, 0x81}}

inline constexpr CLSID CLSID_CQVNXStatus = QVNX_GATEWAY_GUID(0x3640A8C3);
inline constexpr GUID LIBID_QVNXGatewayLib = QVNX_GATEWAY_GUID(0x3640A8C4);
inline constexpr IID IID_ICallList = QVNX_GATEWAY_GUID(0x3640A8C5);
inline constexpr IID IID_IMessaging = QVNX_GATEWAY_GUID(0x3640A8C6);
inline constexpr CLSID CLSID_CQVNXMessaging = QVNX_GATEWAY_GUID(0x3640A8C7);
inline constexpr IID IID_IQVNXAdmin = QVNX_GATEWAY_GUID(0x3640A8CE);
inline constexpr CLSID CLSID_CQVNXAdmin = QVNX_GATEWAY_GUID(0x3640A8CF);
inline constexpr CLSID CLSID_CQVNXClient = QVNX_GATEWAY_GUID(0x3640A8D0);
inline constexpr IID IID_IClient = QVNX_GATEWAY_GUID(0x3640A8D1);

#undef QVNX_GATEWAY_GUID
