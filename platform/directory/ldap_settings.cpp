/*
 * Moves the directory settings between the registry and an LdapSettings, one value at a time.
 * Reading starts from the struct's defaults and overwrites a field only when its query succeeds,
 * so reading cannot fail as a whole. Writing goes the other way and reports the first error.
 */
#include "platform/directory/ldap_settings.h"

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"

namespace qvnx::directory {

namespace {

const char* MethodName(BindMethod m) {
  switch (m) {
    case BindMethod::kSimple:
      return "SIMPLE";
    case BindMethod::kAnonymous:
      return "ANONYMOUS";
    case BindMethod::kExternal:
      break;
  }
  return "EXTERNAL";
}

// Queries into a local, so a failed query cannot disturb the default already in out.
void ReadString(const registry::RegKey& key, const char* name, std::string& out) {
  std::string value;
  if (key.QueryString(name, value) == ERROR_SUCCESS) out = value;
}

}  // namespace

LdapSettings ReadLdapSettings() {
  LdapSettings s;
  registry::RegKey key;
  if (key.Open(registry::Hive::kLocalMachine, kDirectorySettingsKey) != ERROR_SUCCESS) return s;
  ReadString(key, "ServerURI", s.server_uri);
  std::string method;
  ReadString(key, "BindMethod", method);
  // Other text, "EXTERNAL" included, matches neither test and leaves kExternal in place.
  if (base::EqualsNoCase(method, "SIMPLE")) s.bind_method = BindMethod::kSimple;
  if (base::EqualsNoCase(method, "ANONYMOUS")) s.bind_method = BindMethod::kAnonymous;
  ReadString(key, "BindDN", s.bind_dn);
  ReadString(key, "BindPasswordFile", s.password_file);
  ReadString(key, "DefaultNamingContext", s.default_naming_context);
  ReadString(key, "ConfigurationNamingContext", s.configuration_naming_context);
  uint32_t timeout = 0;
  // A stored 0 is ignored like a missing value, leaving the default of 30.
  if (key.QueryDword("TimeoutSeconds", timeout) == ERROR_SUCCESS && timeout > 0) s.timeout_seconds = timeout;
  return s;
}

uint32_t WriteLdapSettings(const LdapSettings& s) {
  registry::RegKey key;
  uint32_t rc = key.Create(registry::Hive::kLocalMachine, kDirectorySettingsKey);
  if (rc != ERROR_SUCCESS) return rc;
  const std::pair<const char*, std::string> strings[] = {
      {"ServerURI", s.server_uri},
      {"BindMethod", MethodName(s.bind_method)},
      {"BindDN", s.bind_dn},
      {"BindPasswordFile", s.password_file},
      {"DefaultNamingContext", s.default_naming_context},
      {"ConfigurationNamingContext", s.configuration_naming_context},
  };
  // Stops at the first failure; the values after it, TimeoutSeconds included, are then not
  // attempted.
  for (const auto& [name, value] : strings) {
    rc = key.SetString(name, value);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return key.SetDword("TimeoutSeconds", s.timeout_seconds);
}

}  // namespace qvnx::directory
