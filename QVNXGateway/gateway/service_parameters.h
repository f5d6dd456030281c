#pragma once
// Readers of the service's registry values under HKEY_LOCAL_MACHINE, as the installation writes them:
// the Parameters values ("HomeDSA", "SiteDN", ...) and the service entry's "ImagePath".
//
// Results: S_OK with the value in `out`; the registry's Win32 error as an HRESULT (facility Win32), e.g.
// 0x80070002 for a missing key or value; E_FAIL for a value of another type than expected. On failure
// `out` is left empty. A string value ends at an embedded zero byte, as a C string would.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/hresult.h"

// Reads value `valueName` of type `expectedType` (a qvnx::registry::ValueType) from the service's key
// (`subkey` empty) or its subkey `subkey` (qvnx::service::ServiceKeyPath).
[[nodiscard]] HRESULT ReadServiceRegistryValue(std::string_view serviceName, std::string_view subkey,
                                               std::string_view valueName, uint32_t expectedType,
                                               std::string& out);

// "ImagePath" of the service's own key; REG_EXPAND_SZ required. The text as stored (quoted program path).
[[nodiscard]] HRESULT GetServiceImagePath(std::string_view serviceName, std::string& out);

// "HomeDSA" of the service's Parameters key; REG_SZ required: the name of this connector server, which
// names the statistics file (and, in Exchange mode, the Exchange server of the gateway logon).
[[nodiscard]] HRESULT GetHomeDSA(std::string_view serviceName, std::string& out);
