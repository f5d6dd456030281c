#pragma once
// Settings of the LDAP directory backend, kept in the registry under
//   HKEY_LOCAL_MACHINE\SOFTWARE\Quorvane\Directory
// (set them with qvnx-reg). A missing or unreadable value keeps its default:
//
//   "ServerURI"        REG_SZ     the server: "ldapi://%2Fvar%2Frun%2Fslapd%2Fldapi" (the local slapd's
//                                  socket); any ldap://, ldaps:// or ldapi:// URI. A path that names a
//                                  server ("LDAP://host[:port]/DN") goes to ldap://host[:port] instead.
//   "BindMethod"       REG_SZ     "EXTERNAL" (default: SASL EXTERNAL, the peer's own identity over
//                                  ldapi), "SIMPLE" (BindDN and the password in BindPasswordFile) or
//                                  "ANONYMOUS".
//   "BindDN"           REG_SZ     the DN of a simple bind; default empty.
//   "BindPasswordFile" REG_SZ     a file whose first line is the simple bind's password (kept out of the
//                                  registry; the file should be mode 0600). The password is never
//                                  written to a log, trace or event. Default empty.
//   "DefaultNamingContext", "ConfigurationNamingContext"
//                      REG_SZ     used only when the server's root entry does not publish that naming
//                                  context; default empty.
//   "TimeoutSeconds"   REG_DWORD  connect and request time limit; default 30.

#include <cstdint>
#include <string>

namespace qvnx::directory {

enum class BindMethod { kExternal, kSimple, kAnonymous };

struct LdapSettings {
  std::string server_uri = "ldapi://%2Fvar%2Frun%2Fslapd%2Fldapi";
  BindMethod bind_method = BindMethod::kExternal;
  std::string bind_dn;
  std::string password_file;
  std::string default_naming_context;
  std::string configuration_naming_context;
  uint32_t timeout_seconds = 30;
};

inline constexpr const char* kDirectorySettingsKey = "SOFTWARE\\Quorvane\\Directory";

// Reads the settings from the registry (defaults for what is missing).
LdapSettings ReadLdapSettings();
// Writes every setting to the registry; returns a Win32 code.
[[nodiscard]] uint32_t WriteLdapSettings(const LdapSettings& settings);

}  // namespace qvnx::directory
