/*
 * Plays an SNPP server from a script. server_ hands each connection to Serve, which sends the
 * greeting, then records each line and answers it by its first word until a reply or QUIT ends the
 * session. NextReply picks the answer from the test's script or the default table. The test thread
 * scripts and inspects the same state, so mu_ guards it but is released before a reply is sent or
 * delayed.
 */
#include "tests/support/snpp_test_server.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace qvnx::testing {

namespace {

// The RFC 1861 answers of a server that accepts everything.
const std::map<std::string, std::string>& DefaultReplies() {
  static const std::map<std::string, std::string> kReplies = {
      {"", "220 SNPP test server ready"},
      {"PAGE", "250 Pager ID Accepted"},
      {"MESS", "250 Message OK"},
      {"MCRE", "250 Response Added to Transaction"},
      {"SEND", "250 Message Sent Successfully"},
      {"2WAY", "250 OK, Beginning 2-Way Transaction"},
      {"RESE", "250 RESET OK"},
      {"LOGI", "250 Login Accepted"},
      {"MSTA", "500 Command Not Implemented"},
      {"QUIT", "221 OK, Goodbye"},
  };
  return kReplies;
}

std::string FirstWord(const std::string& line) {
  std::string word = line.substr(0, line.find(' '));
  for (char& c : word) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return word;
}

}  // namespace

SnppTestServer::SnppTestServer(std::optional<ServerTls> tls)
    : server_(std::make_unique<LoopbackServer>([this](PeerConnection& peer) { Serve(peer); }, std::move(tls))) {}

SnppTestServer::~SnppTestServer() { server_.reset(); }

// Replaces an earlier script and starts it from its first reply; an empty list brings the default
// answer back.
void SnppTestServer::Script(const std::string& word, std::vector<std::string> replies) {
  std::lock_guard<std::mutex> lock(mu_);
  scripts_[word] = std::move(replies);
  used_[word] = 0;
}

std::string SnppTestServer::NextReply(const std::string& word) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = scripts_.find(word);
  if (it != scripts_.end() && !it->second.empty()) {
    size_t& used = used_[word];
    // With replies {A, B} the uses give A, B, B: the third has used = 2, capped to index 1.
    const std::string& reply = it->second[std::min(used, it->second.size() - 1)];
    ++used;
    return reply;
  }
  auto known = DefaultReplies().find(word);
  return known != DefaultReplies().end() ? known->second : "500 Command Not Implemented";
}

void SnppTestServer::Serve(PeerConnection& peer) {
  // An index, since growth of sessions_ would invalidate a reference.
  size_t session;
  {
    std::lock_guard<std::mutex> lock(mu_);
    sessions_.emplace_back();
    session = sessions_.size() - 1;
  }
  auto answer = [&peer](std::string reply) {
    if (reply == kDrop) return false;
    if (reply == kSilent) return true;
    if (reply == kDrip) {
      while (peer.Write("2") && !peer.WaitForClient(20)) {
      }
      return true;
    }
    if (reply.starts_with(kLate)) {
      const size_t end = reply.find('>');
      // For "<late 250>220 ok", '>' is at 9; stoul reads 250 and stops there, and erase(0, 10)
      // leaves "220 ok". What remains goes out as text, even if it spells an action.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::stoul(reply.substr(std::strlen(kLate), end))));
      reply.erase(0, end + 1);
    }
    peer.Write(reply + "\r\n");
    return true;
  };
  bool open = answer(NextReply(""));
  std::string line;
  while (open && peer.ReadLine(line, 30000)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Recorded before answering, so a client that has its reply can already find the line in
      // Sessions().
      sessions_[session].push_back(line);
    }
    const std::string word = FirstWord(line);
    // answer() runs first, so QUIT gets its reply before the loop ends.
    open = answer(NextReply(word)) && word != "QUIT";
  }
  peer.Close();
  std::lock_guard<std::mutex> lock(mu_);
  ++ended_;
}

std::vector<std::vector<std::string>> SnppTestServer::Sessions() const {
  std::lock_guard<std::mutex> lock(mu_);
  return sessions_;
}

std::vector<std::string> SnppTestServer::Lines() const {
  std::vector<std::string> out;
  // Sessions() locks mu_ and copies; taking the lock here too would deadlock.
  for (const auto& s : Sessions()) out.insert(out.end(), s.begin(), s.end());
  return out;
}

bool SnppTestServer::WaitForSessions(size_t count, uint32_t timeout_ms) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (ended_ >= count) return true;
    }
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace qvnx::testing
