#include "platform/rpc/tls.h"

#include <arpa/inet.h>
#include <errno.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "platform/rpc/rpc_errors.h"

namespace qvnx::rpc {
namespace {

// A socket BIO that sends with MSG_NOSIGNAL (OpenSSL's own socket BIO uses write(), which raises SIGPIPE
// when the peer has gone). The BIO's data is the descriptor; it does not close it.
int BioWrite(BIO* bio, const char* data, size_t n, size_t* written) {
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
  for (;;) {
    ssize_t r = ::send(fd, data, n, MSG_NOSIGNAL);
    if (r >= 0) {
      *written = static_cast<size_t>(r);
      return 1;
    }
    if (errno != EINTR) return 0;
  }
}

int BioRead(BIO* bio, char* data, size_t n, size_t* got) {
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
  for (;;) {
    ssize_t r = ::recv(fd, data, n, 0);
    if (r > 0) {
      *got = static_cast<size_t>(r);
      return 1;
    }
    if (r == 0) {
      BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
      return 0;
    }
    if (errno != EINTR) return 0;
  }
}

long BioCtrl(BIO* bio, int cmd, long, void*) {
  switch (cmd) {
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_EOF:
      return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
    default:
      return 0;
  }
}

int BioCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

BIO_METHOD* SocketBioMethod() {
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "qvnx-rpc socket");
    BIO_meth_set_write_ex(m, BioWrite);
    BIO_meth_set_read_ex(m, BioRead);
    BIO_meth_set_ctrl(m, BioCtrl);
    BIO_meth_set_create(m, BioCreate);
    return m;
  }();
  return method;
}

SSL* NewSession(SSL_CTX* ctx, int fd) {
  SSL* ssl = SSL_new(ctx);
  if (ssl == nullptr) return nullptr;
  BIO* bio = BIO_new(SocketBioMethod());
  if (bio == nullptr) {
    SSL_free(ssl);
    return nullptr;
  }
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(fd)));
  SSL_set_bio(ssl, bio, bio);
  return ssl;
}

class TlsChannel final : public Channel {
 public:
  TlsChannel(SSL* ssl, int fd) : ssl_(ssl), fd_(fd) {}
  ~TlsChannel() override {
    if (healthy_) SSL_shutdown(ssl_);  // close_notify, best effort
    SSL_free(ssl_);
    ::close(fd_);
  }

  ReadStatus ReadExact(void* buffer, size_t n) override {
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < n) {
      size_t r = 0;
      if (SSL_read_ex(ssl_, p + got, n - got, &r) != 1) {
        int err = SSL_get_error(ssl_, 0);
        healthy_ = healthy_ && err == SSL_ERROR_ZERO_RETURN;
        ERR_clear_error();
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

  void Shutdown() override { ::shutdown(fd_, SHUT_RDWR); }
  int fd() const override { return fd_; }

 private:
  SSL* ssl_;
  const int fd_;
  bool healthy_ = true;
};

SSL_CTX* NewContext(const SSL_METHOD* method) {
  SSL_CTX* ctx = SSL_CTX_new(method);
  if (ctx == nullptr) return nullptr;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
  return ctx;
}

bool LoadIdentity(SSL_CTX* ctx, const TlsFiles& files) {
  return SSL_CTX_use_certificate_chain_file(ctx, files.certificate_file.c_str()) == 1 &&
         SSL_CTX_use_PrivateKey_file(ctx, files.key_file.c_str(), SSL_FILETYPE_PEM) == 1 &&
         SSL_CTX_check_private_key(ctx) == 1;
}

}  // namespace

TlsContext::~TlsContext() { SSL_CTX_free(ctx_); }

HRESULT TlsContext::ForServer(const TlsFiles& files, std::unique_ptr<TlsContext>& out) {
  SSL_CTX* ctx = NewContext(TLS_server_method());
  if (ctx == nullptr) return kHrTlsFailed;
  std::unique_ptr<TlsContext> holder(new TlsContext(ctx));
  if (!LoadIdentity(ctx, files) || files.ca_file.empty() ||
      SSL_CTX_load_verify_locations(ctx, files.ca_file.c_str(), nullptr) != 1) {
    ERR_clear_error();
    return kHrTlsFailed;
  }
  STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(files.ca_file.c_str());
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
  bool identity = files.certificate_file.empty() || LoadIdentity(ctx, files);
  if (!trust || !identity) {
    ERR_clear_error();
    return kHrTlsFailed;
  }
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  out = std::move(holder);
  return S_OK;
}

std::unique_ptr<Channel> TlsContext::Accept(int fd) {
  SSL* ssl = NewSession(ctx_, fd);
  if (ssl == nullptr || SSL_accept(ssl) != 1) {
    ERR_clear_error();
    SSL_free(ssl);
    return nullptr;
  }
  return std::make_unique<TlsChannel>(ssl, fd);
}

HRESULT TlsContext::Connect(int fd, const std::string& host, std::unique_ptr<Channel>& out) {
  SSL* ssl = NewSession(ctx_, fd);
  bool ok = ssl != nullptr;
  if (ok) {
    unsigned char addr[16];
    bool is_ip = ::inet_pton(AF_INET, host.c_str(), addr) == 1 || ::inet_pton(AF_INET6, host.c_str(), addr) == 1;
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
  out = std::make_unique<TlsChannel>(ssl, fd);
  return S_OK;
}

}  // namespace qvnx::rpc
