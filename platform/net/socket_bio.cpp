/*
 * Lets OpenSSL read and write a socket through Sys(), with the caller's SocketBioState attached as
 * the BIO's data. NewSocketBio attaches the state, and the callbacks then take the descriptor from
 * it and leave the errno or end-of-stream mark there. A call that would block only sets a retry
 * flag, so the TLS code can tell "try again" from a real failure.
 */
#include "platform/net/socket_bio.h"

#include <cerrno>

#include "platform/net/socket_calls.h"

namespace qvnx::net {

namespace {

int BioWrite(BIO* bio, const char* data, int size) {
  auto* state = static_cast<SocketBioState*>(BIO_get_data(bio));
  // Clears the flag of an earlier attempt; left set, it would make a hard error look like a retry.
  BIO_clear_retry_flags(bio);
  ssize_t n;
  do n = Sys().Send(state->fd, data, static_cast<size_t>(size));
  while (n < 0 && errno == EINTR);
  if (n >= 0) return static_cast<int>(n);
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    BIO_set_retry_write(bio);
  } else {
    state->last_errno = errno;
  }
  return -1;
}

int BioRead(BIO* bio, char* buffer, int size) {
  auto* state = static_cast<SocketBioState*>(BIO_get_data(bio));
  BIO_clear_retry_flags(bio);
  ssize_t n;
  do n = Sys().Recv(state->fd, buffer, static_cast<size_t>(size));
  while (n < 0 && errno == EINTR);
  if (n > 0) return static_cast<int>(n);
  if (n == 0) {
    // Kept in the state because BIO_CTRL_EOF is answered from it later.
    state->end_of_stream = true;
    return 0;
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK) {
    BIO_set_retry_read(bio);
  } else {
    state->last_errno = errno;
  }
  return -1;
}

long BioCtrl(BIO* bio, int command, long, void*) {
  auto* state = static_cast<SocketBioState*>(BIO_get_data(bio));
  switch (command) {
    case BIO_CTRL_FLUSH:
      // Nothing is buffered here, but the answer must be 1: OpenSSL flushes during a handshake and
      // takes 0 as failure.
      return 1;
    case BIO_CTRL_EOF:
      // The state is null until NewSocketBio has attached it.
      return state && state->end_of_stream ? 1 : 0;
    default:
      return 0;
  }
}

int BioCreate(BIO* bio) {
  // OpenSSL refuses reads and writes on a BIO that is not marked initialised.
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* SocketBioMethod() {
  // Built once, on first use, and shared by every BIO made here.
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "qvnx socket");
    BIO_meth_set_write(m, BioWrite);
    BIO_meth_set_read(m, BioRead);
    BIO_meth_set_ctrl(m, BioCtrl);
    BIO_meth_set_create(m, BioCreate);
    return m;
  }();
  return method;
}

}  // namespace

BIO* NewSocketBio(SocketBioState* state) {
  BIO* bio = BIO_new(SocketBioMethod());
  if (bio) BIO_set_data(bio, state);
  return bio;
}

}  // namespace qvnx::net
