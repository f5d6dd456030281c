#pragma once
// Internal to the TLS layer: the OpenSSL objects of one session (openssl_tls_client.cpp runs the
// handshakes and the data; openssl_certificate_checks.cpp judges the peer's certificate) and of a
// certificate of our own (certificate_store.cpp loads it).

#include <openssl/ssl.h>

#include "platform/net/socket_bio.h"
#include "platform/net/tls_client.h"

namespace qvnx::net {

// A certificate of our own with its private key and the further certificates of its chain. Owns them.
struct TlsIdentity {
  X509* certificate = nullptr;
  EVP_PKEY* key = nullptr;
  STACK_OF(X509)* chain = nullptr;

  TlsIdentity() = default;
  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;
};

struct TlsClient::Impl {
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  SocketBioState bio_state;
  bool established = false;
  bool client_certificate_asked = false;
  bool trust_loaded = false;
  unsigned long last_library_error = 0;  // of a failed handshake

  ~Impl();
  void Reset();
};

}  // namespace qvnx::net
