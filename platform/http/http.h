#pragma once
// Synchronous HTTP and HTTPS requests (libcurl), for the WCTP engine and the WebDAV requests of the
// reminders.
//
// A Connection names one server (host, port, scheme); each Send is one request whose response is
// read whole (status code and every byte of the body, however many network reads it takes). The
// connection to the server is kept between requests when the server allows it.
//
// HTTPS always checks the server's certificate (chain to the system CA store plus the ExtraCAFile
// setting of platform/net/tls_settings.h, and the host name). Requests send no user agent, follow no
// redirects (a 3xx status is returned as it is) and use the proxy the environment names (http_proxy,
// https_proxy, no_proxy). Nothing is logged here; the password never leaves the request except as the
// Basic authorization header, and only over HTTPS unless the caller allows plain HTTP.
//
// Results: 0, or one of the error codes below (the WinHTTP numbering, which the callers print). A
// response with any status (404, 500 ...) is a success of Send: look at `status`.
// One Connection belongs to one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qvnx::http {

constexpr uint32_t ERROR_WINHTTP_TIMEOUT = 12002;
constexpr uint32_t ERROR_WINHTTP_INTERNAL_ERROR = 12004;
constexpr uint32_t ERROR_WINHTTP_INVALID_URL = 12005;
constexpr uint32_t ERROR_WINHTTP_UNRECOGNIZED_SCHEME = 12006;
constexpr uint32_t ERROR_WINHTTP_NAME_NOT_RESOLVED = 12007;
constexpr uint32_t ERROR_WINHTTP_INCORRECT_HANDLE_STATE = 12019;
constexpr uint32_t ERROR_WINHTTP_CANNOT_CONNECT = 12029;
constexpr uint32_t ERROR_WINHTTP_CONNECTION_ERROR = 12030;
constexpr uint32_t ERROR_WINHTTP_SECURE_CERT_DATE_INVALID = 12037;
constexpr uint32_t ERROR_WINHTTP_SECURE_CERT_CN_INVALID = 12038;
constexpr uint32_t ERROR_WINHTTP_SECURE_INVALID_CA = 12045;
constexpr uint32_t ERROR_WINHTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr uint32_t ERROR_WINHTTP_SECURE_FAILURE = 12175;
// A header line holding CR or LF, or credentials refused over plain HTTP.
constexpr uint32_t ERROR_WINHTTP_INVALID_PARAMETER = 87;

struct ConnectionOptions {
  uint32_t connect_timeout_ms = 60000;
  // Limit for one whole request (connect, send, receive); 0 = none.
  uint32_t request_timeout_ms = 120000;
  // Largest response body accepted (a larger one fails with ERROR_WINHTTP_INVALID_SERVER_RESPONSE).
  size_t max_body_bytes = 32u << 20;
};

struct Request {
  std::string method = "GET";      // any token: "POST", "SEARCH", "PROPFIND" ...
  std::string path;                // below the server's root, with or without the leading "/"
  std::vector<std::string> headers;  // "Name: value", one per entry
  std::string body;                // sent byte for byte
  std::string user;                // Basic authentication when not empty
  std::string password;
  bool allow_basic_over_http = false;  // send credentials over plain HTTP too
  bool no_cache = false;           // ask proxies for a fresh answer (Pragma and Cache-Control)
};

struct Response {
  long status = 0;
  std::string body;
};

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Names the server; no network traffic. ERROR_WINHTTP_INVALID_URL for a host that is not a host
  // name or address literal, or port 0. Closes an earlier connection first.
  [[nodiscard]] uint32_t Open(std::string_view host, uint16_t port, bool secure, const ConnectionOptions& options = {});
  bool IsOpen() const;
  void Close();

  // One request and its whole response. ERROR_WINHTTP_INCORRECT_HANDLE_STATE when not open;
  // ERROR_WINHTTP_INVALID_URL for a path with blanks, control or non-ASCII bytes (percent-encode
  // them with PercentEncode); ERROR_WINHTTP_INVALID_PARAMETER for a bad header line or a method that
  // is not a token; then the transfer's own errors (time-out, no connection, certificate refused by
  // date, name or CA, or another TLS failure, connection lost, no valid response).
  [[nodiscard]] uint32_t Send(const Request& request, Response& response);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Every byte outside the unreserved set (letters, digits, "-", ".", "_", "~") as %XX: for one path
// segment taken from outside input.
std::string PercentEncode(std::string_view segment);

}  // namespace qvnx::http
