/*
 * Translates the errno value of a failed socket call into a Winsock-style code by searching a
 * fixed table.
 */
#include "platform/net/net_errors.h"

#include <cerrno>

namespace qvnx::net {

uint32_t WsaErrorFromErrno(int err) {
  struct Pair {
    int errno_value;
    uint32_t wsa;
  };
  // The mapping is not reversible, because some rows share a code: EPERM and EACCES both give
  // WSAEACCES, EPIPE and ECONNRESET both give WSAECONNRESET.
  static constexpr Pair kTable[] = {
      {EINTR, WSAEINTR},
      {EBADF, WSAEBADF},
      {EACCES, WSAEACCES},
      {EPERM, WSAEACCES},
      {EFAULT, WSAEFAULT},
      {EINVAL, WSAEINVAL},
      {EMFILE, WSAEMFILE},
      {ENFILE, WSAEMFILE},
      {EAGAIN, WSAEWOULDBLOCK},
      {EINPROGRESS, WSAEINPROGRESS},
      {EALREADY, WSAEALREADY},
      {ENOTSOCK, WSAENOTSOCK},
      {EMSGSIZE, WSAEMSGSIZE},
      {EPROTONOSUPPORT, WSAEPROTONOSUPPORT},
      {EAFNOSUPPORT, WSAEAFNOSUPPORT},
      {EADDRINUSE, WSAEADDRINUSE},
      {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
      {ENETDOWN, WSAENETDOWN},
      {ENETUNREACH, WSAENETUNREACH},
      {ENETRESET, WSAENETRESET},
      {ECONNABORTED, WSAECONNABORTED},
      {ECONNRESET, WSAECONNRESET},
      {EPIPE, WSAECONNRESET},
      {ENOBUFS, WSAENOBUFS},
      {ENOMEM, WSAENOBUFS},
      {EISCONN, WSAEISCONN},
      {ENOTCONN, WSAENOTCONN},
      {ESHUTDOWN, WSAESHUTDOWN},
      {ETIMEDOUT, WSAETIMEDOUT},
      {ECONNREFUSED, WSAECONNREFUSED},
      {EHOSTDOWN, WSAEHOSTDOWN},
      {EHOSTUNREACH, WSAEHOSTUNREACH},
  };
  for (const Pair& p : kTable) {
    if (p.errno_value == err) return p.wsa;
  }
  // An errno of 0 has no row either and yields WSAEINVAL (10022), not success, so callers must
  // know that the call failed before they translate.
  return WSAEINVAL;
}

}  // namespace qvnx::net
