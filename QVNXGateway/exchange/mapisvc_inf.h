#pragma once
// The gateway profile service's rows in the MAPI service file "MAPISVC.INF", which lives in the system
// directory $QVNX_ROOT/mapi/. There is no MAPI stub library here, so the system directory's file is
// the only one (InitMAPIDir names it as well).
//
// Profile-string files: "[section]" lines, then "key=value" lines; keys compared without case. A write
// replaces the file atomically; writers are serialised within the process.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/hresult.h"

// The system directory of MAPI ($QVNX_ROOT/mapi, created when missing).
std::filesystem::path MapiSystemDirectory();

// The second service file: the system directory's "mapisvc.inf".
std::filesystem::path InitMAPIDir();

// Sets `key` of `section` to `value` in the file (created with the section when missing). The Win32
// error as an HRESULT when the file cannot be written.
[[nodiscard]] HRESULT WriteProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                           std::string_view value);
// Removes `key` of `section` (nothing when absent); the other keys and sections stay.
[[nodiscard]] HRESULT RemoveProfileKey(const std::filesystem::path& file, std::string_view section, std::string_view key);
// The value of `key` in `section`; false when absent.
bool ReadProfileString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string& value);

// Writes every row of the gateway profile service table into both files ("MAPISVC.INF" of the system
// directory, then the file InitMAPIDir names; once when they are the same file). The first failed write
// ends it with its code.
[[nodiscard]] HRESULT WriteGatewayProfileService(const std::string& siteDn, const std::string& commonName,
                                   const std::string& homeServer);
