#pragma once
// The RPC layer's settings: registry values under HKLM\SOFTWARE\Quorvane\Rpc (REG_SZ each, settable with
// qvnx-reg). A missing value takes its default. File paths that are not absolute are taken below
// $QVNX_ROOT.
//
// Server (read by the service when it opens its listeners):
//   AccessGroup        group whose members may call over the local socket    default "qvnxadmin"
//   RemoteListen       "[address]:port" of the TLS listener for remote       default "" (no listener)
//                      administration, e.g. ":7461" or "127.0.0.1:7461"
//   ServerCertificate  PEM certificate (chain) of the TLS listener           default "rpc/server.pem"
//   ServerKey          PEM private key of that certificate                   default "rpc/server.key"
//   ClientCA           PEM CA certificates; a remote caller must present a   default "rpc/client-ca.pem"
//                      certificate signed by one of them
// Client (read by programs that call a remote server, e.g. qvnx-rpc --server):
//   ClientCertificate  PEM certificate presented to remote servers           default "rpc/client.pem"
//   ClientKey          PEM private key of that certificate                   default "rpc/client.key"
//   ServerCA           PEM CA certificates that sign the servers'            default "" (the system's
//                      certificates                                           trusted CAs)
// A remote host given without a port is reached on kDefaultRemotePort.

#include <cstdint>
#include <string>

namespace qvnx::rpc {

inline constexpr const char* kRpcSettingsKey = "SOFTWARE\\Quorvane\\Rpc";
inline constexpr const char* kDefaultAccessGroup = "qvnxadmin";
inline constexpr uint16_t kDefaultRemotePort = 7461;

struct ServerSettings {
  std::string access_group = kDefaultAccessGroup;
  std::string remote_listen;
  std::string certificate_file;
  std::string key_file;
  std::string client_ca_file;
};

struct ClientSettings {
  std::string certificate_file;
  std::string key_file;
  std::string server_ca_file;
};

// Read the settings (defaults for what is missing; paths made absolute). Never fail.
ServerSettings ReadServerSettings();
ClientSettings ReadClientSettings();

// Splits "[address]:port", "address:port" or ":port" (the port 1-65535 required); "[v6]:port" for IPv6.
// With `default_port` nonzero, a text without ":port" takes it. False for anything else, and for a text
// that holds a blank or a control byte anywhere (before the host as after the port).
bool ParseHostPort(const std::string& text, uint16_t default_port, std::string& host, uint16_t& port);

}  // namespace qvnx::rpc
