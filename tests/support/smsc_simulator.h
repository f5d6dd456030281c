#pragma once
// The scripted SMSC of tests/peers/smsc_sim.js (npm `smpp` server) as a child process of the test: it
// listens on 127.0.0.1 on a free port, answers binds and submits with the statuses the test sets, and
// reports every PDU it receives. The script's header lists its commands and events (JSON objects).
//
// Needs `node` on PATH and tests/peers/node_modules (scripts/setup-deps installs both); without them
// ok() is false and error() says what to install. Tests: ASSERT_TRUE(sim.ok()) << sim.error();
//
// Thread-safety: one test thread drives it; events are collected by a reader thread.

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

namespace qvnx::testing {

class SmscSimulator {
 public:
  using Json = nlohmann::json;

  SmscSimulator();
  // Quits the simulator (its connections are cut) and waits for it.
  ~SmscSimulator();
  SmscSimulator(const SmscSimulator&) = delete;
  SmscSimulator& operator=(const SmscSimulator&) = delete;

  bool ok() const { return port_ != 0; }
  const std::string& error() const { return error_; }
  uint16_t port() const { return port_; }

  // Sends one command and waits for its acknowledgement; false (with the reason in error()) when the
  // simulator refused it or did not answer.
  bool Command(const Json& command);

  // Waits up to `timeout_ms` (real time) for an event that `match` accepts among those not yet taken,
  // oldest first, and takes it.
  std::optional<Json> Take(const std::function<bool(const Json&)>& match, int timeout_ms = 10000);
  // The next received PDU of that command ("submit_sm"), optionally of one session.
  std::optional<Json> TakePdu(const std::string& command, int session = 0, int timeout_ms = 10000);
  // Whether an event that `match` accepts has arrived (without waiting or taking it).
  bool Seen(const std::function<bool(const Json&)>& match);

 private:
  void ReadEvents();

  pid_t pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  uint16_t port_ = 0;
  std::string error_;
  std::thread reader_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Json> events_;
  bool eof_ = false;
};

}  // namespace qvnx::testing
