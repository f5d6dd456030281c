#pragma once
// Internal to the TLS client: the OpenSSL objects of one session (openssl_tls_client.cpp runs the
// handshake and the data; openssl_certificate_checks.cpp judges the peer's certificate).

#include <openssl/ssl.h>

#include "platform/net/tls_client.h"

namespace qvnx::net {

// What the socket BIO saw: the errno of the last failed call and whether the stream ended.
struct SocketBioState {
  int fd = -1;
  int last_errno = 0;
  bool end_of_stream = false;
};

struct TlsClient::Impl {
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  SocketBioState bio_state;
  bool established = false;
  bool client_certificate_asked = false;
  bool trust_loaded = false;

  ~Impl();
  void Reset();
};

// A BIO that does its socket I/O through the SocketCalls seam (send without SIGPIPE).
BIO* NewSocketBio(SocketBioState* state);

}  // namespace qvnx::net
