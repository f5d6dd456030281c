/*
 * Runs client and server TLS sessions over a socket descriptor supplied by the caller and turns
 * OpenSSL's outcomes into the network layer's codes. Both handshakes set up a session, drive it to
 * its end and mark it established only on success; reads and writes are refused until then.
 * Blocking operations alternate a library call with a wait on the socket, against one deadline
 * counted from the start of the operation. The client handshake does not judge the server's
 * certificate, so the caller must run the separate certificate checks before relying on the peer.
 */
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/net/net_errors.h"
#include "platform/net/openssl_session.h"
#include "platform/net/socket_calls.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/tls_client.h"
#include "platform/net/tls_settings.h"

namespace qvnx::net {

namespace {

using SteadyClock = std::chrono::steady_clock;
// The largest plaintext a single TLS record can carry; Write cuts its data into pieces of at most
// this size.
constexpr size_t kMaxRecordPlaintext = 16384;

// --- waits ---

int Remaining(uint32_t timeout_ms, SteadyClock::time_point start) {
  // A negative timeout makes poll wait without limit. Otherwise the time already spent is
  // deducted: 5000 ms with 1200 spent leaves 3800, and 5000 or more spent leaves 0.
  if (timeout_ms == kWaitForever) return -1;
  auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
  return spent >= timeout_ms ? 0 : static_cast<int>(timeout_ms - spent);
}

// Waits for the socket as the library asked (`ssl_error` WANT_READ or WANT_WRITE).
uint32_t WaitFor(int fd, int ssl_error, uint32_t timeout_ms, SteadyClock::time_point start) {
  const short events = ssl_error == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN;
  for (;;) {
    int left = Remaining(timeout_ms, start);
    // A used-up deadline returns before the socket is polled, so a timeout of 0 reports
    // WSAETIMEDOUT even when data is ready.
    if (left == 0) return WSAETIMEDOUT;
    pollfd p{fd, events, 0};
    int r = PollUnlessCancelled(&p, left);
    if (r > 0) return 0;
    if (r == 0) return WSAETIMEDOUT;
    // After an interrupting signal the loop works out the remaining time afresh, so signals cannot
    // stretch the wait.
    if (errno != EINTR) return WsaErrorFromErrno(errno);
  }
}

// OpenSSL calls this when the server asks for a certificate and none has been set, so the flag
// stays false for a client that has an identity.
int ClientCertificateCallback(SSL* ssl, X509**, EVP_PKEY**) {
  auto* impl = static_cast<TlsClient::Impl*>(SSL_get_app_data(ssl));
  impl->client_certificate_asked = true;
  return 0;  // no certificate: the handshake goes on without one
}

// Picks out the errors that mean no common protocol version or cipher. A wrong version number also
// turns up when the peer answers with something other than TLS.
bool IsAlgorithmMismatch(unsigned long err) {
  switch (ERR_GET_REASON(err)) {
    case SSL_R_NO_PROTOCOLS_AVAILABLE:
    case SSL_R_UNSUPPORTED_PROTOCOL:
    case SSL_R_NO_SHARED_CIPHER:
    case SSL_R_NO_CIPHERS_AVAILABLE:
    case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
    case SSL_R_SSLV3_ALERT_HANDSHAKE_FAILURE:
    case SSL_R_WRONG_VERSION_NUMBER:
      return true;
    default:
      return false;
  }
}

// Drops any earlier session and sets up a new one on `fd`: context (protocol versions, the trust
// store, our own certificate when there is one) and the session object over the socket BIO.
uint32_t StartSession(TlsClient::Impl& impl, int fd, const SSL_METHOD* method, const TlsOptions& options) {
  impl.Reset();
  ERR_clear_error();
  impl.ctx = SSL_CTX_new(method);
  if (!impl.ctx) return SEC_E_INTERNAL_ERROR;
  // A version of 0 leaves the library's own limit in force.
  if (options.min_version) SSL_CTX_set_min_proto_version(impl.ctx, options.min_version);
  if (options.max_version) SSL_CTX_set_max_proto_version(impl.ctx, options.max_version);
  impl.trust_loaded = AddTrustToContext(impl.ctx);
  const TlsIdentity* own = options.identity.get();
  // The context takes its own references, so the shared identity may be released while the session
  // lives. The final 1 allows replacing a certificate already set.
  if (own && SSL_CTX_use_cert_and_key(impl.ctx, own->certificate, own->key, own->chain, 1) != 1) {
    return SEC_E_NO_CREDENTIALS;
  }
  impl.ssl = SSL_new(impl.ctx);
  if (!impl.ssl) return SEC_E_INTERNAL_ERROR;
  SSL_set_app_data(impl.ssl, &impl);
  // The BIO is given the address of bio_state, so the state must stay in place as long as the
  // session; Impl sits behind a unique_ptr and does not move.
  impl.bio_state.fd = fd;
  BIO* bio = NewSocketBio(&impl.bio_state);
  if (!bio) return SEC_E_INTERNAL_ERROR;
  // The session now owns the BIO, which serves both directions, and SSL_free releases it.
  SSL_set_bio(impl.ssl, bio, bio);
  return 0;
}

// Runs `step` (SSL_connect or SSL_accept) to its end. 0 when the handshake completed; otherwise the
// wait's error, the socket error, kErrorClosedInHandshake, SEC_E_ALGORITHM_MISMATCH or
// SEC_E_ILLEGAL_MESSAGE (the library's error stays in `impl.last_library_error`).
uint32_t RunHandshake(TlsClient::Impl& impl, int (*step)(SSL*), uint32_t timeout_ms) {
  const auto start = SteadyClock::now();
  for (;;) {
    // SSL_get_error looks at the thread's error queue, so a leftover entry would make a plain
    // request to wait look like a fatal error.
    ERR_clear_error();
    int r = step(impl.ssl);
    if (r == 1) return 0;
    int e = SSL_get_error(impl.ssl, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      if (uint32_t err = WaitFor(impl.bio_state.fd, e, timeout_ms, start)) return err;
      continue;
    }
    impl.last_library_error = ERR_peek_error();
    // The most specific cause is tested first: a socket error or a closed connection also surfaces
    // as a failed library call and would otherwise be reported as an illegal message.
    if (impl.bio_state.last_errno) return WsaErrorFromErrno(impl.bio_state.last_errno);
    if (impl.bio_state.end_of_stream) return kErrorClosedInHandshake;
    if (e == SSL_ERROR_SSL && IsAlgorithmMismatch(impl.last_library_error)) return SEC_E_ALGORITHM_MISMATCH;
    return SEC_E_ILLEGAL_MESSAGE;
  }
}

}  // namespace

TlsClient::Impl::~Impl() { Reset(); }

// Clearing the pointers makes a repeated call harmless, which matters because Shutdown, each new
// session and the destructor all come through here.
void TlsClient::Impl::Reset() {
  if (ssl) SSL_free(ssl);
  if (ctx) SSL_CTX_free(ctx);
  ssl = nullptr;
  ctx = nullptr;
  bio_state = SocketBioState{};
  established = false;
  client_certificate_asked = false;
  trust_loaded = false;
  last_library_error = 0;
}

TlsClient::TlsClient() : impl_(std::make_unique<Impl>()) {}
TlsClient::~TlsClient() = default;

bool TlsClient::IsEstablished() const { return impl_->established; }

uint32_t TlsClient::Handshake(int fd, std::string_view server_name, const TlsOptions& options) {
  if (uint32_t err = StartSession(*impl_, fd, TLS_client_method(), options)) return err;
  SSL_CTX_set_verify(impl_->ctx, SSL_VERIFY_NONE, nullptr);  // judged afterwards, step by step
  SSL_CTX_set_client_cert_cb(impl_->ctx, ClientCertificateCallback);
  const std::string name(server_name);
  // The server name extension carries DNS names only. For an address or a malformed name it is
  // left out and the handshake goes on without it.
  if (!name.empty() && !IsAddressLiteral(name) && IsValidHostName(name)) {
    SSL_set_tlsext_host_name(impl_->ssl, name.c_str());
  }
  // Even a result of 0 is overridden below when a certificate was asked for; the session then
  // stays unestablished, and reads and writes refuse it.
  const uint32_t err = RunHandshake(*impl_, SSL_connect, options.handshake_timeout_ms);
  // The server asked for a certificate and got none: it will refuse us (or may let us on without
  // one, which a client set up without credentials does not rely on).
  if (impl_->client_certificate_asked && err != WSAETIMEDOUT) return SEC_I_INCOMPLETE_CREDENTIALS;
  if (err != 0) return err;
  impl_->established = true;
  return 0;
}

uint32_t TlsClient::ServerHandshake(int fd, const TlsOptions& options) {
  if (!options.identity) {
    // Drops an earlier session, so that a failed call does not leave the old one looking
    // established.
    impl_->Reset();
    return SEC_E_NO_CREDENTIALS;
  }
  if (uint32_t err = StartSession(*impl_, fd, TLS_server_method(), options)) return err;
  SSL_set_num_tickets(impl_->ssl, 0);  // every connection makes a full handshake
  if (options.require_client_certificate) {
    SSL_set_verify(impl_->ssl, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  }
  if (uint32_t err = RunHandshake(*impl_, SSL_accept, options.handshake_timeout_ms)) {
    // The verify result is read first because a rejected client certificate also fails the
    // handshake, with a less telling error. It stays X509_V_OK when the client sent no
    // certificate, so that case is recognised by the library's reason code.
    const long verified = SSL_get_verify_result(impl_->ssl);
    if (verified != X509_V_OK) return TrustErrorCode(ChainStatusFromLibraryCode(verified));
    if (options.require_client_certificate && ERR_GET_REASON(impl_->last_library_error) ==
                                                  SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE) {
      return SEC_E_INCOMPLETE_CREDENTIALS;
    }
    return err;
  }
  impl_->established = true;
  return 0;
}

int TlsClient::Write(const void* data, size_t size, uint32_t timeout_ms, uint32_t* error) {
  *error = 0;
  if (!impl_->established) {
    *error = WSAENOTCONN;
    return -1;
  }
  const auto start = SteadyClock::now();
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    // 40000 bytes go out as pieces of 16384, 16384 and 7232.
    const int chunk = static_cast<int>(std::min(size - done, kMaxRecordPlaintext));
    ERR_clear_error();
    // After a wait the same pointer and length are passed again, because `done` has not moved;
    // OpenSSL requires this when a write is repeated.
    int r = SSL_write(impl_->ssl, p + done, chunk);
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    int e = SSL_get_error(impl_->ssl, r);
    if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
      if ((*error = WaitFor(impl_->bio_state.fd, e, timeout_ms, start)) != 0) return -1;
      continue;
    }
    *error = impl_->bio_state.last_errno ? WsaErrorFromErrno(impl_->bio_state.last_errno) : WSAECONNRESET;
    return -1;
  }
  return static_cast<int>(size);
}

ReadStatus TlsClient::ReadAvailable(void* buffer, size_t size, size_t* count, uint32_t* error) {
  *count = 0;
  *error = 0;
  if (!impl_->established) {
    *error = WSAENOTCONN;
    return ReadStatus::kError;
  }
  ERR_clear_error();
  size_t got = 0;
  int r = SSL_read_ex(impl_->ssl, buffer, size, &got);
  if (r == 1) {
    *count = got;
    return ReadStatus::kData;
  }
  switch (SSL_get_error(impl_->ssl, r)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      return ReadStatus::kWouldBlock;
    // The peer ended the session with a close_notify. A connection that merely stops gives
    // kEndOfStream below, so the caller can tell a complete stream from one that may be cut off.
    case SSL_ERROR_ZERO_RETURN:
      return ReadStatus::kClosedNotify;
    default:
      if (impl_->bio_state.last_errno) {
        *error = WsaErrorFromErrno(impl_->bio_state.last_errno);
        return ReadStatus::kError;
      }
      if (impl_->bio_state.end_of_stream) return ReadStatus::kEndOfStream;
      *error = SEC_E_ILLEGAL_MESSAGE;
      return ReadStatus::kError;
  }
}

ReadStatus TlsClient::Read(void* buffer, size_t size, uint32_t timeout_ms, size_t* count, uint32_t* error) {
  const auto start = SteadyClock::now();
  for (;;) {
    // The library is tried before the socket is waited on: bytes it has already taken in no longer
    // make the socket readable, and waiting first could time out with data at hand.
    ReadStatus status = ReadAvailable(buffer, size, count, error);
    if (status != ReadStatus::kWouldBlock) return status;
    if ((*error = WaitFor(impl_->bio_state.fd, SSL_ERROR_WANT_READ, timeout_ms, start)) != 0) {
      return ReadStatus::kError;
    }
  }
}

size_t TlsClient::BufferedPlaintext() const {
  return impl_->established ? static_cast<size_t>(SSL_pending(impl_->ssl)) : 0;
}

// Unlike BufferedPlaintext this also counts bytes not yet decrypted, so true does not promise that
// the next read returns data.
bool TlsClient::HasBufferedData() const { return impl_->established && SSL_has_pending(impl_->ssl) == 1; }

// Watches the socket alone; data already inside the library does not end the wait, so
// HasBufferedData should be asked first.
uint32_t TlsClient::WaitReadable(uint32_t timeout_ms) const {
  return WaitFor(impl_->bio_state.fd, SSL_ERROR_WANT_READ, timeout_ms, SteadyClock::now());
}

void TlsClient::Shutdown(uint32_t timeout_ms) {
  if (impl_->ssl && impl_->established) {
    const auto start = SteadyClock::now();
    // A full send buffer is retried at most four times within the one deadline; any other failure
    // gives up on the close_notify, and the session is dropped all the same.
    for (int tries = 0; tries < 4; ++tries) {
      ERR_clear_error();
      int r = SSL_shutdown(impl_->ssl);
      if (r >= 0) break;  // our close_notify is out; the peer's answer is not awaited
      int e = SSL_get_error(impl_->ssl, r);
      if (e != SSL_ERROR_WANT_WRITE || WaitFor(impl_->bio_state.fd, e, timeout_ms, start) != 0) break;
    }
  }
  ERR_clear_error();
  impl_->Reset();
}

}  // namespace qvnx::net
