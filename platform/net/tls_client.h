#pragma once
// A TLS session over a connected TCP socket (OpenSSL): the client side (Handshake) or the server side
// (ServerHandshake) of one connection; after the handshake both sides read and write alike.
//
// The client handshake itself does not judge the server's certificate: the caller asks for each check
// in the order it needs (leaf validity dates, chain to a trusted root, host name, revocation) and maps
// each result to its own codes. Trust comes from tls_settings.h (system CA store plus the extra CA
// file setting). The server name goes out as SNI when it is a host name (not an address literal). A
// certificate of our own (certificate_store.h) is presented when the server asks for one; the server
// side presents its own and, when asked to, requires a client certificate that the trust store
// verifies.
//
// The socket descriptor is not owned (the TcpSocket keeps it) and must be non-blocking, as TcpSocket
// makes it; waits use poll() with the time-outs given. Socket I/O goes through the SocketCalls seam
// (socket_calls.h). Errors: Winsock-style codes for socket failures (WSAETIMEDOUT on a time-out), and
// the SSPI codes of net_errors.h for TLS failures. One object belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace qvnx::net {

struct TlsIdentity;  // certificate_store.h

struct TlsOptions {
  // Protocol versions as their wire numbers (0x0301 TLS 1.0 ... 0x0304 TLS 1.3); 0 = library default.
  uint16_t min_version = 0;
  uint16_t max_version = 0;
  // Limit for the whole handshake.
  uint32_t handshake_timeout_ms = 60000;
  // Our own certificate: the client's, sent when the server asks for one (none: nothing is sent);
  // the server's, required for ServerHandshake.
  std::shared_ptr<const TlsIdentity> identity;
  // Server side: ask for a client certificate and refuse a client without a trusted one.
  bool require_client_certificate = false;
};

enum class LeafValidity { kValid, kNotYetValid, kExpired };

// Outcome of the chain check, from the library's verification code.
enum class ChainStatus {
  kTrusted,
  kUnknownIssuer,   // no issuer found for a certificate of the chain
  kUntrustedRoot,   // the chain ends in a self-signed certificate that is not trusted
  kExpired,         // a certificate of the chain is outside its validity period
  kBadSignature,
  kWrongUsage,      // not for server authentication
  kInvalidCa,       // an issuer that may not issue (basic constraints, path length)
  kNameMismatch,    // only from a verification that also checked the host name (as libcurl's does)
  kOther,
};

enum class RevocationStatus { kGood, kRevoked, kUnknown };

enum class ReadStatus {
  kData,          // bytes returned
  kWouldBlock,    // nothing to deliver without waiting for the network
  kClosedNotify,  // the peer ended TLS (close_notify)
  kEndOfStream,   // the TCP connection ended without close_notify
  kError,         // *error holds the code
};

class TlsClient {
 public:
  TlsClient();
  ~TlsClient();  // frees the session; the socket stays open
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  // Runs the client handshake on `fd`. 0 when it completed; otherwise: the socket error (WSAETIMEDOUT
  // when `options.handshake_timeout_ms` passed), kErrorClosedInHandshake when the peer closed the
  // connection, SEC_I_INCOMPLETE_CREDENTIALS when the server asked for a client certificate and
  // `options.identity` holds none, SEC_E_ALGORITHM_MISMATCH when no protocol version or cipher is
  // shared, SEC_E_ILLEGAL_MESSAGE for any other protocol failure (alerts included),
  // SEC_E_INTERNAL_ERROR when the library fails. Any earlier session is dropped first.
  [[nodiscard]] uint32_t Handshake(int fd, std::string_view server_name, const TlsOptions& options);
  // Runs the server handshake on the accepted socket `fd`, presenting `options.identity`. 0 when it
  // completed; otherwise as Handshake, and: SEC_E_NO_CREDENTIALS without an identity,
  // SEC_E_INCOMPLETE_CREDENTIALS when a client certificate is required and the client sent none, the
  // trust code of the chain status (TrustErrorCode) when the client's certificate is not trusted.
  [[nodiscard]] uint32_t ServerHandshake(int fd, const TlsOptions& options);
  bool IsEstablished() const;

  // --- Certificate facts of the peer, after a completed handshake ---
  bool HasPeerCertificate() const;
  // The leaf certificate's validity period against `now`; `not_after` (optional) gets its end.
  LeafValidity CheckLeafValidity(time_t now, time_t* not_after) const;
  // The chain from the leaf to a trusted root, for server authentication, at the current time; no
  // host name check. `library_code` (optional) receives the library's verification code for traces.
  ChainStatus VerifyChain(int* library_code = nullptr) const;
  // The host name (or address literal) against the certificate's subjectAltName, or its common name
  // when it has no DNS names.
  bool MatchesHost(std::string_view server_name) const;
  // Revocation of the leaf, from the CRLs in the trust store: kUnknown when no usable CRL exists.
  RevocationStatus CheckRevocation() const;

  // --- Data, after a completed handshake ---
  // Sends all bytes (in records of at most 16384 bytes). Returns `size`, or -1 with `*error`.
  int Write(const void* data, size_t size, uint32_t timeout_ms, uint32_t* error);
  // Decrypts what can be decrypted without waiting: at most `size` bytes into `buffer`, the count in
  // `*count`. A record that holds no application data (a session ticket) is consumed silently.
  ReadStatus ReadAvailable(void* buffer, size_t size, size_t* count, uint32_t* error);
  // Waits up to `timeout_ms` for application data and reads it (ReadAvailable with waiting).
  ReadStatus Read(void* buffer, size_t size, uint32_t timeout_ms, size_t* count, uint32_t* error);
  // Decrypted bytes held by the session, ready for ReadAvailable.
  size_t BufferedPlaintext() const;
  // True when the session holds received bytes it has not yet delivered (decrypted or not, e.g. the
  // first part of a record whose rest is still on its way).
  bool HasBufferedData() const;
  // Waits until the socket is readable; 0, WSAETIMEDOUT or the socket error.
  [[nodiscard]] uint32_t WaitReadable(uint32_t timeout_ms) const;

  // Sends the close notification (best effort, waiting at most `timeout_ms`) and drops the session.
  void Shutdown(uint32_t timeout_ms);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The chain status for an OpenSSL verification code (as libcurl also reports it).
ChainStatus ChainStatusFromLibraryCode(long code);
// The certificate trust code a chain status stands for (0 for kTrusted): CERT_E_CHAINING,
// CERT_E_UNTRUSTEDROOT, CERT_E_EXPIRED, TRUST_E_CERT_SIGNATURE, CERT_E_WRONG_USAGE,
// TRUST_E_BASIC_CONSTRAINTS, CERT_E_CN_NO_MATCH or TRUST_E_FAIL.
uint32_t TrustErrorCode(ChainStatus status);

}  // namespace qvnx::net
