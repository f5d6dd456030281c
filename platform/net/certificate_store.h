#pragma once
// The personal certificate store ("MY"): the certificates, with their private keys, that this machine
// presents in TLS handshakes (a client certificate when a server asks for one, the certificate of a
// TLS listener). Certificates are found by the common name of their subject.
//
// The store is a directory of PEM files:
//   NAME.pem (or NAME.crt)  one certificate, optionally followed by the CA certificates of its chain
//   NAME.key                its private key (PEM, not encrypted): a regular file, not a symbolic link,
//                           owned by the service's user (or root) and readable by the owner alone
//                           (mode 0600 or stricter); any other key file is refused
// Setting: HKEY_LOCAL_MACHINE\SOFTWARE\Quorvane\Network, value "CertificateStore" (REG_SZ): the
// directory. Default: $QVNX_ROOT/certs/MY.
// Set it with: qvnx-reg add 'HKLM\SOFTWARE\Quorvane\Network' /v CertificateStore /d /etc/quorvane/MY /f
//
// Lookups read the files each time (nothing is cached) and are thread-safe.

#include <filesystem>
#include <memory>
#include <string_view>

namespace qvnx::net {

inline constexpr std::string_view kCertificateStoreValue = "CertificateStore";

// A certificate with its private key and chain, ready for a handshake (openssl_session.h).
struct TlsIdentity;

// The store directory: the setting, or $QVNX_ROOT/certs/MY when it is not set.
std::filesystem::path CertificateStoreDirectory();

enum class StoreLookup {
  kFound,
  kNoStore,      // the directory cannot be read
  kNotFound,     // no certificate whose subject has that common name
  kKeyMissing,   // the certificate has no NAME.key next to it
  kKeyRefused,   // the key file is a link, not a regular file, not ours, or readable by others
  kKeyInvalid,   // the key cannot be read as an unencrypted PEM key, or does not match the certificate
};

// Finds in `store` the certificate whose subject's common name is exactly `common_name` (the first in
// file-name order when several are), with its key. `*out` is set only for kFound.
StoreLookup FindCertificateBySubject(const std::filesystem::path& store, std::string_view common_name,
                                     std::shared_ptr<const TlsIdentity>* out);

// A short text for a lookup result ("found", "no store", "not found", "key missing", "key refused",
// "key invalid"), for trace lines.
const char* StoreLookupText(StoreLookup result);

}  // namespace qvnx::net
