/*
 * Plays scripted replies to whatever HTTP client connects. LoopbackServer hands each connection to
 * Serve, which reads a request, records it, takes the next reply and sends it, until the client
 * stops or a reply closes the connection. The reply position carries over from one connection to
 * the next, so replies match requests in order of arrival. The test and the serving side share the
 * replies and the recorded requests under mu_.
 */
#include "tests/support/http_test_server.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>

namespace qvnx::testing {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

}  // namespace

std::string HttpRequestSeen::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    // Lengths are compared first because strncasecmp looks at name.size() characters only, and
    // "Content" would otherwise match "Content-Type".
    if (n.size() == name.size() && strncasecmp(n.data(), name.data(), name.size()) == 0) return v;
  }
  return "";
}

bool HttpRequestSeen::HasHeader(std::string_view name) const {
  for (const auto& h : headers) {
    if (h.first.size() == name.size() && strncasecmp(h.first.data(), name.data(), name.size()) == 0) return true;
  }
  return false;
}

HttpTestServer::HttpTestServer(std::optional<ServerTls> tls)
    : server_([this](PeerConnection& peer) { Serve(peer); }, std::move(tls)) {}

void HttpTestServer::Queue(HttpReply reply) {
  std::lock_guard<std::mutex> lock(mu_);
  replies_.push_back(std::move(reply));
}

// Returns a copy made under the lock, so a test can examine it while further requests come in.
std::vector<HttpRequestSeen> HttpTestServer::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}

void HttpTestServer::Serve(PeerConnection& peer) {
  for (;;) {
    HttpRequestSeen request;
    if (!ReadRequest(peer, request)) return;
    HttpReply reply;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Recorded before the answer goes out, so a client that has its reply can count on finding
      // its request in Requests().
      requests_.push_back(request);
      if (next_ < replies_.size()) {
        reply = replies_[next_++];
      } else {
        reply.status = 404;
        reply.reason = "Not Found";
      }
    }
    Answer(peer, reply);
    if (reply.close || reply.no_reply) {
      peer.Close();
      return;
    }
  }
}

// False means that no usable request came in time; Serve then ends the connection without
// recording anything.
bool HttpTestServer::ReadRequest(PeerConnection& peer, HttpRequestSeen& request) {
  std::string line;
  if (!peer.ReadLine(line, 5000)) return false;
  // The target lies between the first and the last space: "GET /a HTTP/1.1" has them at 3 and 6,
  // which gives "/a". With a single space both are equal and the line is refused.
  size_t sp1 = line.find(' ');
  size_t sp2 = line.rfind(' ');
  if (sp1 == std::string::npos || sp2 == sp1) return false;
  request.method = line.substr(0, sp1);
  request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  while (peer.ReadLine(line, 5000) && !line.empty()) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers.emplace_back(line.substr(0, colon), Trimmed(line.substr(colon + 1)));
  }
  if (Lower(request.Header("Transfer-Encoding")) == "chunked") {
    for (;;) {
      if (!peer.ReadLine(line, 5000)) return false;
      size_t size = std::strtoul(line.c_str(), nullptr, 16);
      std::string chunk;
      // The two extra bytes are the CR LF after the chunk's data; after the zero chunk they are
      // the blank line that ends the body.
      if (!peer.ReadExact(size + 2, chunk, 5000)) return false;
      if (size == 0) break;
      request.body += chunk.substr(0, size);
    }
  } else if (request.HasHeader("Content-Length")) {
    size_t size = std::strtoul(request.Header("Content-Length").c_str(), nullptr, 10);
    if (size && !peer.ReadExact(size, request.body, 5000)) return false;
  }
  return true;
}

void HttpTestServer::Answer(PeerConnection& peer, const HttpReply& reply) {
  // The delay comes before the no_reply check, so a reply can also be a late close without an
  // answer.
  if (reply.delay_ms && peer.WaitForClient(reply.delay_ms)) return;  // the client gave up
  if (reply.no_reply) return;
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
  for (const std::string& h : reply.headers) head += h + "\r\n";
  head += reply.chunked ? "Transfer-Encoding: chunked\r\n"
                        : "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  if (reply.close) head += "Connection: close\r\n";
  head += "\r\n";
  if (!peer.Write(head)) return;
  const int pieces = reply.pieces < 1 ? 1 : reply.pieces;
  // Rounded up: 10 bytes in 3 pieces gives a step of 4 and writes of 4, 4 and 2. A short body can
  // take fewer writes than asked, as 5 bytes in 4 pieces go out as 2, 2 and 1.
  const size_t step = (reply.body.size() + pieces - 1) / pieces;
  for (size_t at = 0; at < reply.body.size(); at += step) {
    if (at && reply.piece_delay_ms) usleep(reply.piece_delay_ms * 1000);
    std::string piece = reply.body.substr(at, step);
    if (reply.chunked) {
      char size[32];
      // Chunk sizes are written in hex, so a piece of 26 bytes is announced as "1a".
      snprintf(size, sizeof(size), "%zx\r\n", piece.size());
      piece = size + piece + "\r\n";
    }
    if (!peer.Write(piece)) return;
  }
  // The zero chunk marks the end of the body and is needed even when the body is empty.
  if (reply.chunked) peer.Write("0\r\n\r\n");
}

}  // namespace qvnx::testing
