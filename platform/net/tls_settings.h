#pragma once
// Trust settings shared by every TLS client of the programs (the TLS socket, HTTPS, mail STARTTLS).
//
// Server certificates are checked against the system's CA store (the OpenSSL default paths, filled
// by Debian's ca-certificates) plus, when set, one extra PEM file:
//   HKEY_LOCAL_MACHINE\SOFTWARE\Quorvane\Network, value "ExtraCAFile" (REG_SZ): path of a PEM file of
//   further trusted CA certificates; certificate revocation lists (X509 CRL blocks) in the same file
//   are used for the revocation check. Default: none (the system store alone).
// Set it with: qvnx-reg add 'HKLM\SOFTWARE\Quorvane\Network' /v ExtraCAFile /d /path/ca.pem /f

#include <string>
#include <string_view>

namespace qvnx::net {

inline constexpr std::string_view kNetworkKey = "SOFTWARE\\Quorvane\\Network";
inline constexpr std::string_view kExtraCaFileValue = "ExtraCAFile";

// The extra CA file setting, or "" when none is set (or the registry cannot be read).
std::string ReadExtraCaFile();

// Gives the OpenSSL SSL_CTX `ssl_ctx` (an SSL_CTX*, passed untyped so that callers need no OpenSSL
// header) the process's trust store: the system CA store plus the extra CA file (certificates and
// CRLs). The store is built once and shared (loading the system store is costly); it is built again
// when the setting or the extra file's modification time changes. False when the extra file is set
// but cannot be read as PEM (the system store is used all the same). Thread-safe.
bool AddTrustToContext(void* ssl_ctx);

}  // namespace qvnx::net
