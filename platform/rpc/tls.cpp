/*
 * Builds OpenSSL contexts from certificate files and turns connected sockets into encrypted
 * channels. ForServer and ForClient load the files and set the verification rules; Accept and
 * Connect then run one handshake on a session made from that context. A finished handshake hands
 * session, BIO state and socket to a TlsChannel, which frees them in its destructor. After a
 * failed one the session is freed here and the socket is left open for the caller. Failure paths
 * clear OpenSSL's error queue, which belongs to the thread and would otherwise confuse a later
 * SSL_get_error.
 */
#include "platform/rpc/tls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <memory>

#include "platform/net/socket_bio.h"
#include "platform/net/socket_calls.h"
#include "platform/net/tcp_socket.h"
#include "platform/rpc/rpc_errors.h"

namespace qvnx::rpc {
namespace {

// A session over the socket BIO of the net layer; `state` (the BIO's) must outlive it.
SSL* NewSession(SSL_CTX* ctx, net::SocketBioState* state) {
  SSL* ssl = SSL_new(ctx);
  if (ssl == nullptr) return nullptr;
  BIO* bio = net::NewSocketBio(state);
  if (bio == nullptr) {
    SSL_free(ssl);
    return nullptr;
  }
  // The session takes over the BIO, here for both reading and writing, so SSL_free releases it and
  // it must not be freed separately.
  SSL_set_bio(ssl, bio, bio);
  return ssl;
}

// The socket, the BIO's state and the session of one connection.
struct Session {
  // On the heap because the BIO keeps a pointer to it: the address stays the same when the Session
  // is moved into a channel.
  std::unique_ptr<net::SocketBioState> state;
  // A plain pointer without a destructor behind it: whoever holds the Session must free it or pass
  // it on to a TlsChannel.
  SSL* ssl = nullptr;

  Session(SSL_CTX* ctx, int fd) : state(std::make_unique<net::SocketBioState>()) {
    state->fd = fd;
    ssl = NewSession(ctx, state.get());
  }
};

class TlsChannel final : public Channel {
 public:
  // Relies on the order of the member declarations: state_ is filled first, and fd_ is then read
  // through it, since session.state is empty by that time.
  explicit TlsChannel(Session session) : state_(std::move(session.state)), ssl_(session.ssl), fd_(state_->fd) {}
  ~TlsChannel() override {
    // OpenSSL forbids SSL_shutdown after a fatal error on the session, so a failed read or write
    // clears healthy_ and skips it. The session goes before the socket is closed, and state_
    // outlives both.
    if (healthy_) SSL_shutdown(ssl_);  // close_notify, best effort
    SSL_free(ssl_);
    net::Sys().Close(fd_);
  }

  ReadStatus ReadExact(void* buffer, size_t n) override {
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < n) {
      size_t r = 0;
      if (SSL_read_ex(ssl_, p + got, n - got, &r) != 1) {
        int err = SSL_get_error(ssl_, 0);
        // A close_notify from the peer is an orderly end and leaves the channel healthy, so ours
        // is still sent in reply.
        healthy_ = healthy_ && err == SSL_ERROR_ZERO_RETURN;
        ERR_clear_error();
        // An end between messages is kEnd; after part of the n bytes it is an error, for example
        // when 2 of 4 have arrived.
        return got == 0 && err == SSL_ERROR_ZERO_RETURN ? ReadStatus::kEnd : ReadStatus::kError;
      }
      got += r;
    }
    return ReadStatus::kOk;
  }

  bool WriteAll(const void* data, size_t n) override {
    size_t written = 0;
    if (n == 0) return true;
    if (SSL_write_ex(ssl_, data, n, &written) != 1 || written != n) {
      healthy_ = false;
      ERR_clear_error();
      return false;
    }
    return true;
  }

  // Acts on the socket alone and leaves the session untouched.
  void Shutdown() override { net::Sys().Shutdown(fd_, SHUT_RDWR); }
  int fd() const override { return fd_; }

 private:
  std::unique_ptr<net::SocketBioState> state_;
  SSL* ssl_;
  const int fd_;
  bool healthy_ = true;
};

SSL_CTX* NewContext(const SSL_METHOD* method) {
  SSL_CTX* ctx = SSL_CTX_new(method);
  if (ctx == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // Lets a read carry on past records without application data, such as a TLS 1.3 ticket;
  // ReadExact would take the early return for an error.
  SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
  return ctx;
}

// Loads the certificate and its key; false with `wrong` naming the file that is wrong.
bool LoadIdentity(SSL_CTX* ctx, const TlsFiles& files, std::string& wrong) {
  // The certificate goes first, so that loading the key can compare the two. The caller passes
  // `wrong` empty, as the result is read from it.
  if (SSL_CTX_use_certificate_chain_file(ctx, files.certificate_file.c_str()) != 1) {
    wrong = "the certificate file \"" + files.certificate_file + "\" cannot be loaded";
  } else if (SSL_CTX_use_PrivateKey_file(ctx, files.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
    // The load itself refuses a key of another certificate.
    const bool mismatch = ERR_GET_REASON(ERR_peek_last_error()) == X509_R_KEY_VALUES_MISMATCH;
    wrong = "the key file \"" + files.key_file + "\"" + (mismatch ? " does not match the certificate" : " cannot be loaded");
  } else if (SSL_CTX_check_private_key(ctx) != 1) {
    wrong = "the key file \"" + files.key_file + "\" does not match the certificate";
  }
  return wrong.empty();
}

}  // namespace

TlsContext::~TlsContext() { SSL_CTX_free(ctx_); }

HRESULT TlsContext::ForServer(const TlsFiles& files, std::unique_ptr<TlsContext>& out, std::string* why) {
  SSL_CTX* ctx = NewContext(TLS_server_method());
  if (ctx == nullptr) return kHrTlsFailed;
  std::unique_ptr<TlsContext> holder(new TlsContext(ctx));
  std::string wrong;
  // The CA is tried only once the identity has loaded, so `wrong` keeps the first failure.
  if (LoadIdentity(ctx, files, wrong) &&
      (files.ca_file.empty() || SSL_CTX_load_verify_locations(ctx, files.ca_file.c_str(), nullptr) != 1)) {
    wrong = "the CA file \"" + files.ca_file + "\" cannot be loaded";
  }
  if (!wrong.empty()) {
    ERR_clear_error();
    if (why != nullptr) *why = wrong;
    return kHrTlsFailed;
  }
  STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(files.ca_file.c_str());
  // The list merely tells clients which CAs are accepted, so a null one is tolerated; verification
  // uses the locations loaded above. The context takes ownership of the names.
  if (names != nullptr) SSL_CTX_set_client_CA_list(ctx, names);
  // No certificate, or one that does not chain to the configured CA: the handshake fails.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
  // One-shot connections: no session resumption that could outlive a revoked client file.
  SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
  SSL_CTX_set_num_tickets(ctx, 0);
  out = std::move(holder);
  return S_OK;
}

HRESULT TlsContext::ForClient(const TlsFiles& files, std::unique_ptr<TlsContext>& out) {
  SSL_CTX* ctx = NewContext(TLS_client_method());
  if (ctx == nullptr) return kHrTlsFailed;
  std::unique_ptr<TlsContext> holder(new TlsContext(ctx));
  bool trust = files.ca_file.empty() ? SSL_CTX_set_default_verify_paths(ctx) == 1
                                     : SSL_CTX_load_verify_locations(ctx, files.ca_file.c_str(), nullptr) == 1;
  std::string wrong;
  // Without a certificate file the client stays anonymous, which is no error here; a server that
  // demands a certificate will refuse it.
  bool identity = files.certificate_file.empty() || LoadIdentity(ctx, files, wrong);
  if (!trust || !identity) {
    ERR_clear_error();
    return kHrTlsFailed;
  }
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  out = std::move(holder);
  return S_OK;
}

std::unique_ptr<Channel> TlsContext::Accept(int fd) {
  Session session(ctx_, fd);
  if (session.ssl == nullptr || SSL_accept(session.ssl) != 1) {
    ERR_clear_error();
    SSL_free(session.ssl);
    return nullptr;
  }
  return std::make_unique<TlsChannel>(std::move(session));
}

HRESULT TlsContext::Connect(int fd, const std::string& host, std::unique_ptr<Channel>& out) {
  Session session(ctx_, fd);
  SSL* ssl = session.ssl;
  bool ok = ssl != nullptr;
  if (ok) {
    // An address is matched against the certificate's IP entries and a name against its DNS
    // entries. The server name extension is sent for names alone, as the TLS standard does not
    // permit literal addresses in it. This must be set before SSL_connect, which does the
    // checking.
    const bool is_ip = net::IsAddressLiteral(host);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    ok = is_ip ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1
               : (X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0) == 1 &&
                  SSL_set_tlsext_host_name(ssl, host.c_str()) == 1);
  }
  if (!ok || SSL_connect(ssl) != 1) {
    ERR_clear_error();
    SSL_free(ssl);
    return kHrTlsFailed;
  }
  out = std::make_unique<TlsChannel>(std::move(session));
  return S_OK;
}

}  // namespace qvnx::rpc
