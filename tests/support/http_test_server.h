#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 (plain or TLS) for tests of HTTP clients: it records every
// request and answers with the replies queued, in order (404 when none is left). Replies can arrive
// in pieces, late, chunked, or not at all.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/loopback_server.h"

namespace qvnx::testing {

struct HttpRequestSeen {
  std::string method;
  std::string target;  // the request target as sent ("/path?query")
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // The first header of that name (any case), or "" when none.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct HttpReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::string> headers;  // further "Name: value" lines
  std::string body;
  int pieces = 1;               // the body goes out in this many writes ...
  uint32_t piece_delay_ms = 0;  // ... with this pause between them
  uint32_t delay_ms = 0;        // pause before the status line (ends early when the client leaves)
  bool chunked = false;         // chunked transfer coding instead of Content-Length
  bool close = false;           // close the connection after this reply
  bool no_reply = false;        // close without answering
};

class HttpTestServer {
 public:
  explicit HttpTestServer(std::optional<ServerTls> tls = std::nullopt);

  void Queue(HttpReply reply);
  std::vector<HttpRequestSeen> Requests() const;
  uint16_t port() const { return server_.port(); }

 private:
  void Serve(PeerConnection& peer);
  bool ReadRequest(PeerConnection& peer, HttpRequestSeen& request);
  void Answer(PeerConnection& peer, const HttpReply& reply);

  mutable std::mutex mu_;
  std::vector<HttpReply> replies_;
  size_t next_ = 0;
  std::vector<HttpRequestSeen> requests_;
  LoopbackServer server_;  // last: its thread uses the members above
};

}  // namespace qvnx::testing
