#pragma once
// The one OpenSSL BIO over a socket, for every TLS session of the layers (the TLS client here, the
// RPC layer's remote listener and its clients). Its I/O goes through the SocketCalls seam: sends
// never raise SIGPIPE, and tests can make any call fail. It works on blocking and non-blocking
// sockets alike (a call that would block asks the library to retry).

#include <openssl/bio.h>

namespace qvnx::net {

// What the socket BIO saw: the errno of the last failed call and whether the stream ended.
struct SocketBioState {
  int fd = -1;
  int last_errno = 0;
  bool end_of_stream = false;
};

// A BIO over `state->fd` (not closed by the BIO). `state` is the caller's and must outlive the BIO.
BIO* NewSocketBio(SocketBioState* state);

}  // namespace qvnx::net
