#include "platform/rpc/rpc_settings.h"

#include <filesystem>

#include "platform/base/root.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"

namespace qvnx::rpc {
namespace {

std::string ReadText(const registry::RegKey& key, const char* name, const std::string& fallback) {
  std::string v;
  if (!key.IsOpen() || key.QueryString(name, v) != ERROR_SUCCESS) return fallback;
  return v;
}

std::string ReadPath(const registry::RegKey& key, const char* name, const char* fallback) {
  std::string v = ReadText(key, name, fallback);
  if (v.empty()) return v;
  std::filesystem::path p(v);
  return p.is_absolute() ? v : (base::RootDirectory() / p).string();
}

registry::RegKey OpenSettings() {
  registry::RegKey key;
  // A key that is missing (or a store that cannot be read) leaves the key closed, and every setting
  // takes its default: the safe one (no remote listener, the default access group, the default files).
  (void)key.Open(registry::Hive::kLocalMachine, kRpcSettingsKey);
  return key;
}

}  // namespace

ServerSettings ReadServerSettings() {
  registry::RegKey key = OpenSettings();
  ServerSettings s;
  s.access_group = ReadText(key, "AccessGroup", kDefaultAccessGroup);
  s.remote_listen = ReadText(key, "RemoteListen", "");
  s.certificate_file = ReadPath(key, "ServerCertificate", "rpc/server.pem");
  s.key_file = ReadPath(key, "ServerKey", "rpc/server.key");
  s.client_ca_file = ReadPath(key, "ClientCA", "rpc/client-ca.pem");
  return s;
}

ClientSettings ReadClientSettings() {
  registry::RegKey key = OpenSettings();
  ClientSettings s;
  s.certificate_file = ReadPath(key, "ClientCertificate", "rpc/client.pem");
  s.key_file = ReadPath(key, "ClientKey", "rpc/client.key");
  s.server_ca_file = ReadPath(key, "ServerCA", "");
  return s;
}

bool ParseHostPort(const std::string& text, uint16_t default_port, std::string& host, uint16_t& port) {
  // No host name or address holds a blank or a control byte: one before the host is as wrong as one
  // after the port.
  for (char c : text) {
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
  }
  std::string rest;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    rest = text.substr(close + 1);
    if (!rest.empty() && rest[0] != ':') return false;
  } else {
    size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) return false;
    host = text.substr(0, colon);
    rest = colon == std::string::npos ? "" : text.substr(colon);
  }
  if (rest.empty()) {
    port = default_port;
    return default_port != 0 && !host.empty();
  }
  std::string digits = rest.substr(1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  uint32_t v = base::StrToUL32(digits, 10);
  if (v == 0 || v > 65535) return false;
  port = static_cast<uint16_t>(v);
  return true;
}

}  // namespace qvnx::rpc
