#pragma once
// A scripted SNPP server on 127.0.0.1 for tests of the SNPP engine, plain or TLS (over LoopbackServer:
// one connection at a time, each served to its end).
//
// It greets each connection, answers every command line by the first word of the line, and records
// every line it received, per connection. The answers are RFC 1861 positive replies unless the test
// scripted others for a word: each use of the word takes the next reply of its script, and the last one
// stays. A reply may hold several lines (joined by "\r\n"). Some replies are actions instead:
//   kDrop        close the connection without answering
//   kSilent      answer nothing (the client waits until its time-out)
//   kDrip        "2" after "2", every 20 ms (real time) and never a line end, until the client sends
//                or goes away
//   Late(ms, r)  the reply r, `ms` (real time) after the command came (a slow provider)
// "QUIT" is answered and the connection closed; the greeting can be scripted like a word (word "").
//
// Thread-safety: every member may be called from the test thread while the server thread answers.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace qvnx::testing {

class SnppTestServer {
 public:
  static constexpr const char* kDrop = "<drop>";
  static constexpr const char* kSilent = "<silent>";
  static constexpr const char* kDrip = "<drip>";
  static std::string Late(uint32_t ms, const std::string& reply) { return kLate + std::to_string(ms) + ">" + reply; }

  explicit SnppTestServer(std::optional<ServerTls> tls = std::nullopt);
  ~SnppTestServer();
  SnppTestServer(const SnppTestServer&) = delete;
  SnppTestServer& operator=(const SnppTestServer&) = delete;

  uint16_t port() const { return server_->port(); }
  int failed_handshakes() const { return server_->failed_handshakes(); }
  // The access-list entry that reaches this server without TLS ("SNPP:127.0.0.1:<port>:0:0").
  std::string PlainEntry() const { return "SNPP:127.0.0.1:" + std::to_string(port()) + ":0:0"; }

  // Scripts the replies to `word` (upper case, e.g. "PAGE"; "" for the greeting).
  void Script(const std::string& word, std::vector<std::string> replies);

  // The lines received on each connection so far (without CR LF), one vector per connection.
  std::vector<std::vector<std::string>> Sessions() const;
  // Every line received, in order, across connections.
  std::vector<std::string> Lines() const;
  // Waits (real time, up to `timeout_ms`) until `count` connections have ended.
  bool WaitForSessions(size_t count, uint32_t timeout_ms = 10000) const;

 private:
  static constexpr const char* kLate = "<late ";

  void Serve(PeerConnection& peer);
  std::string NextReply(const std::string& word);

  mutable std::mutex mu_;
  std::map<std::string, std::vector<std::string>> scripts_;  // guarded by mu_
  std::map<std::string, size_t> used_;                       // guarded by mu_
  std::vector<std::vector<std::string>> sessions_;           // guarded by mu_
  size_t ended_ = 0;                                         // guarded by mu_
  std::unique_ptr<LoopbackServer> server_;                   // last: stopped first
};

}  // namespace qvnx::testing
