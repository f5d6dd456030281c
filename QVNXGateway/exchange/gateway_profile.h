#pragma once
// The temporary MAPI profile of the gateway logon: its name, its creation from the service's Parameters
// values (HomeDSA, SiteDN, ObjectGUID, CommonName, as the installation writes them), its profile sections
// and its deletion. Runs on the service thread during the logon; the failing step is noted for the
// start-up's error event (FailStartup) with the value or object that is missing.

#include <memory>
#include <string>

#include "platform/base/hresult.h"
#include "platform/mapi/profiles.h"

// The only ObjectGUID a gateway's Parameters may hold (compared without case).
inline constexpr const char* kGatewayObjectGuid = "61DF5950-E40A-11ce-A2C9-00AA0040E865";

// "<service> <pid><FILETIME high><FILETIME low>", each number as eight lower-case hex digits; at most
// `size` - 1 characters (E_FAIL and an empty name when longer).
[[nodiscard]] HRESULT BuildGatewayProfileName(const std::string& serviceName, size_t size, std::string& name);

// E_ACCESSDENIED when a profile of that name (any case) exists, else the table's result (S_OK).
[[nodiscard]] HRESULT ProfileExists(qvnx::mapi::ProfAdmin& admin, const std::string& name);

// S_OK when it created the profile with the gateway service, E_ACCESSDENIED when it exists already,
// another failure otherwise (a missing or mistyped Parameters value, another ObjectGUID: E_FAIL).
[[nodiscard]] HRESULT HrCreateGatewayProfile(const std::string& serviceName, const std::string& profileName);

// The directory provider section (home server = a global catalog server, the directory's host) and the
// global section (this computer's fully qualified name) of the profile.
[[nodiscard]] HRESULT SetGatewayProfileSections(const std::string& profileName);

[[nodiscard]] HRESULT DeleteGatewayProfile(const std::string& profileName);
