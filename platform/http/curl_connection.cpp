#include <curl/curl.h>
#include <openssl/ssl.h>

#include <strings.h>

#include <mutex>

#include "platform/base/strings.h"
#include "platform/http/http.h"
#include "platform/net/curl_cancel.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/tls_client.h"
#include "platform/net/tls_settings.h"

namespace qvnx::http {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

bool IsPathText(std::string_view path) {
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7F || c == '#') return false;
  }
  return true;
}

bool IsHeaderLine(std::string_view line) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return false;
  for (unsigned char c : line) {
    if (c == '\r' || c == '\n' || c == 0) return false;
  }
  return true;
}

bool HasHeader(const std::vector<std::string>& headers, std::string_view name) {
  for (const std::string& h : headers) {
    if (h.size() > name.size() && h[name.size()] == ':' &&
        strncasecmp(h.data(), name.data(), name.size()) == 0) {
      return true;
    }
  }
  return false;
}

struct BodySink {
  std::string* body;
  size_t limit;
  bool overflow = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  const size_t n = size * count;
  if (sink->body->size() + n > sink->limit) {
    sink->overflow = true;
    return 0;  // ends the transfer
  }
  sink->body->append(data, n);
  return n;
}

CURLcode SetTrust(CURL*, void* ssl_ctx, void*) {
  net::AddTrustToContext(ssl_ctx);
  return CURLE_OK;
}

uint32_t CertificateError(CURL* curl) {
  long verify = 0;
  curl_easy_getinfo(curl, CURLINFO_SSL_VERIFYRESULT, &verify);
  // libcurl checks the host name itself once the chain passed and then reports the library's
  // "unspecified" code (1): the name is what failed.
  if (verify == 1) return ERROR_WINHTTP_SECURE_CERT_CN_INVALID;
  switch (net::ChainStatusFromLibraryCode(verify)) {
    case net::ChainStatus::kTrusted:        // the chain passed: the name did not
    case net::ChainStatus::kNameMismatch:
      return ERROR_WINHTTP_SECURE_CERT_CN_INVALID;
    case net::ChainStatus::kExpired:
      return ERROR_WINHTTP_SECURE_CERT_DATE_INVALID;
    case net::ChainStatus::kUnknownIssuer:
    case net::ChainStatus::kUntrustedRoot:
      return ERROR_WINHTTP_SECURE_INVALID_CA;
    default:
      return ERROR_WINHTTP_SECURE_FAILURE;
  }
}

uint32_t MapError(CURL* curl, CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_WINHTTP_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_WINHTTP_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_WINHTTP_CANNOT_CONNECT;
    case CURLE_URL_MALFORMAT:
      return ERROR_WINHTTP_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
    case CURLE_PEER_FAILED_VERIFICATION:
      return CertificateError(curl);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
      return ERROR_WINHTTP_SECURE_FAILURE;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
      return ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return ERROR_WINHTTP_CONNECTION_ERROR;
    default:
      return ERROR_WINHTTP_INTERNAL_ERROR;
  }
}

}  // namespace

struct Connection::Impl {
  CURL* curl = nullptr;
  std::string base_url;  // scheme://host:port
  bool secure = false;
  ConnectionOptions options;

  ~Impl() {
    if (curl) curl_easy_cleanup(curl);
  }
};

Connection::Connection() : impl_(std::make_unique<Impl>()) { GlobalInit(); }
Connection::~Connection() = default;

uint32_t Connection::Open(std::string_view host, uint16_t port, bool secure, const ConnectionOptions& options) {
  Close();
  if (port == 0 || !net::IsValidHostName(host)) return ERROR_WINHTTP_INVALID_URL;
  CURL* curl = curl_easy_init();
  if (!curl) return ERROR_WINHTTP_INTERNAL_ERROR;
  impl_->curl = curl;
  impl_->secure = secure;
  impl_->options = options;
  const std::string name(host);
  const bool ipv6 = name.find(':') != std::string::npos;
  impl_->base_url = std::string(secure ? "https://" : "http://") + (ipv6 ? "[" + name + "]" : name) + ":" +
                    std::to_string(port);
  return 0;
}

bool Connection::IsOpen() const { return impl_->curl != nullptr; }

void Connection::Close() {
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
  impl_->curl = nullptr;
  impl_->base_url.clear();
}

uint32_t Connection::Send(const Request& request, Response& response) {
  response = Response{};
  CURL* curl = impl_->curl;
  if (!curl) return ERROR_WINHTTP_INCORRECT_HANDLE_STATE;
  if (!IsPathText(request.path)) return ERROR_WINHTTP_INVALID_URL;
  if (!IsToken(request.method)) return ERROR_WINHTTP_INVALID_PARAMETER;
  for (const std::string& h : request.headers) {
    if (!IsHeaderLine(h)) return ERROR_WINHTTP_INVALID_PARAMETER;
  }
  if (!request.user.empty() && !impl_->secure && !request.allow_basic_over_http) {
    return ERROR_WINHTTP_INVALID_PARAMETER;
  }

  curl_easy_reset(curl);  // keeps the live connection, forgets the last request's options
  const std::string url =
      impl_->base_url + (request.path.empty() || request.path[0] != '/' ? "/" : "") + request.path;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(impl_->options.connect_timeout_ms));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(impl_->options.request_timeout_ms));
  net::AbortTransferOnCancel(curl);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, SetTrust);

  if (request.method == "GET" && request.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  curl_slist* raw = nullptr;
  for (const std::string& h : request.headers) raw = curl_slist_append(raw, h.c_str());
  raw = curl_slist_append(raw, "Expect:");  // no 100-continue round trip
  if (!HasHeader(request.headers, "Content-Type")) raw = curl_slist_append(raw, "Content-Type:");
  if (request.no_cache) {
    raw = curl_slist_append(raw, "Pragma: no-cache");
    raw = curl_slist_append(raw, "Cache-Control: no-cache");
  }
  Slist headers(raw);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

  if (!request.user.empty()) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, request.password.c_str());
  }

  BodySink sink{&response.body, impl_->options.max_body_bytes};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);

  CURLcode code = curl_easy_perform(curl);
  // The handle keeps copies of the options it was given; clear the password's.
  if (!request.user.empty()) curl_easy_setopt(curl, CURLOPT_PASSWORD, "");
  if (code != CURLE_OK) {
    response.body.clear();
    return sink.overflow ? ERROR_WINHTTP_INVALID_SERVER_RESPONSE : MapError(curl, code);
  }
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
  return 0;
}

std::string PercentEncode(std::string_view segment) {
  std::string out;
  for (unsigned char c : segment) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      base::AppendHexByte(out, c, /*upper=*/true);
    }
  }
  return out;
}

}  // namespace qvnx::http
