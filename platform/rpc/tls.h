#pragma once
// TLS for remote administration (OpenSSL): the listener's context, which requires a client certificate
// signed by the configured CA, and the client's context, which checks the server's certificate and host
// name and presents the client's certificate. TLS 1.2 at least.
//
// Contexts are made once and shared by every connection (OpenSSL contexts are thread-safe for that);
// each handshake makes a channel of its own. The sessions run over the net layer's socket BIO (its
// system-call seam; sends never raise SIGPIPE).

#include <memory>
#include <string>

#include "platform/base/hresult.h"
#include "platform/rpc/channel.h"

struct ssl_ctx_st;

namespace qvnx::rpc {

struct TlsFiles {
  std::string certificate_file;  // PEM certificate (chain); optional for a client
  std::string key_file;          // PEM private key of that certificate
  std::string ca_file;           // server: CA of the clients (required); client: CA of the servers
                                 // (empty: the system's trusted CAs)
};

class TlsContext {
 public:
  ~TlsContext();
  TlsContext(const TlsContext&) = delete;
  TlsContext& operator=(const TlsContext&) = delete;

  // kHrTlsFailed when a file cannot be loaded or the key does not match the certificate; `why` (when
  // given) then names the file and what is wrong with it.
  [[nodiscard]] static HRESULT ForServer(const TlsFiles& files, std::unique_ptr<TlsContext>& out,
                                         std::string* why = nullptr);
  [[nodiscard]] static HRESULT ForClient(const TlsFiles& files, std::unique_ptr<TlsContext>& out);

  // The server side of a handshake on the accepted socket `fd`. Nullptr when the handshake fails, which
  // includes a client without a certificate of the CA; the socket then stays the caller's (the caller
  // may be shutting it down from another thread), otherwise the channel owns it.
  std::unique_ptr<Channel> Accept(int fd);
  // The client side on the connected socket `fd`, checking that the server's certificate names `host`
  // (a DNS name or an IP address). kHrTlsFailed on failure (the socket then stays the caller's).
  [[nodiscard]] HRESULT Connect(int fd, const std::string& host, std::unique_ptr<Channel>& out);

 private:
  explicit TlsContext(ssl_ctx_st* ctx) : ctx_(ctx) {}
  ssl_ctx_st* ctx_;
};

}  // namespace qvnx::rpc
