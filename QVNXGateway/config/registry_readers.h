#pragma once
// The registry values of the connector service under
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<service name>: Parameters, Preferences and, in
// standalone mode, Configuration\General, \Modems and \Logging.
//
// The readers return 0 or the registry failure as an HRESULT (HRESULT_FROM_WIN32 of the Win32 code) and
// change nothing on failure. A string is read whole (up to an embedded zero byte, as a C string would
// end); a number only when the value holds four bytes (REG_DWORD, or REG_BINARY of four bytes).

#include <cstdint>
#include <string>
#include <string_view>

#include "common/config/connector_config.h"
#include "platform/base/hresult.h"
#include "platform/registry/registry.h"
#include "platform/service/service_control.h"

using qvnx::service::ServiceKeyPath;

[[nodiscard]] HRESULT ReadRegistryString(const qvnx::registry::RegKey& key, std::string_view name, std::string& out);
[[nodiscard]] HRESULT ReadRegistryDword(const qvnx::registry::RegKey& key, std::string_view name, int32_t& out);
// A number where nonzero is on.
[[nodiscard]] HRESULT ReadRegistryFlag(const qvnx::registry::RegKey& key, std::string_view name, bool& out);

// "ADPath" of the service's Parameters key.
[[nodiscard]] HRESULT ReadADPath(std::string_view service_name, std::string& out);

// The standalone settings of the service's Configuration\General, \Modems and \Logging keys; a key that
// cannot be opened and a value that cannot be read leave their settings as they are. Directories that
// name the Windows program directory become `program_directory`.
void ReadRegistryConfiguration(std::string_view service_name, std::string_view program_directory,
                               config::ConnectorConfig& config);

// "BadTimeAutoResubmit" and "RemindersFromAddress" of the service's Preferences key.
void ReadPreferences(std::string_view service_name, bool& bad_time_auto_resubmit,
                     std::string& reminders_from_address);

// Creates the keys of the standalone service "QuorvaneSV" when missing and writes its defaults:
// Parameters "Debug" = 0 and every Configuration value that the standalone service reads, except
// "MessageFormat", with its default (directories: the program directory). A key that cannot be created
// is skipped and the rest still written; the result is S_OK, or the HRESULT of the first failure.
[[nodiscard]] HRESULT WriteStandaloneDefaults();
