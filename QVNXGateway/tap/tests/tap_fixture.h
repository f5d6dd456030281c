#pragma once
// The engine's tests: a private root with "COM1" mapped to the pseudo-terminal of a scripted modem and
// TAP terminal (tests/support/modem_peer.h), the port opened as the pool would lend it, events in
// memory, work files on, and time through a clock ten times faster than real time (the peer answers
// in real time, so the clock cannot run much faster).

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/tap/page_engine_tap.h"
#include "platform/eventlog/eventlog.h"
#include "platform/serial/serial_port.h"
#include "platform/sync/clock.h"
#include "tests/support/modem_peer.h"
#include "tests/support/temp_root.h"

namespace taptest {

struct Event {
  int id;
  std::vector<std::string> strings;
  bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Event& e);

// One recipient's page record as the engine sees it: status, device counter, page number.
struct Page {
  PageStatusCell status{kPagePending};
  int32_t counter = 0;
  int32_t number = -1;
};

constexpr char kNumber[] = "555-1234";
constexpr char kDialled[] = "5551234";
constexpr char kPassword[] = "PASS01";

class TapEngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  struct Options {
    int32_t retries = 0;
    int32_t direct = 0;
    bool port = true;
    std::string number = kNumber;
    int32_t pauseAfterDial = 0;
    int32_t pauseAfterPin = 0;
    std::string separator;
  };
  std::unique_ptr<CPageEngineTAP> Engine(const Options& options);
  std::unique_ptr<CPageEngineTAP> Engine(int32_t retries) {
    Options o;
    o.retries = retries;
    return Engine(o);
  }
  // A fresh call: the peer runs `script` from command state.
  void Script(qvnx::testing::ModemScript script);
  // Queues `text` for message `id` with the TAP split (no counter unless `numbered`).
  void Queue(CPageEngineTAP& engine, int32_t id, Page& page, const std::string& text, const std::string& pin = "12-34",
             int32_t maxLength = 200, int32_t maxPages = 9, bool numbered = false);

  // Events 1010-1022, in order.
  std::vector<Event> TapEvents() const;
  std::vector<std::string> Traces() const;
  // The "return_code = " values of message `id`'s work file, in order.
  std::vector<std::string> WorkResults(int32_t id) const;

  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink sink_;
  qvnx::sync::ScaledClock clock_{10};
  qvnx::sync::ScopedClock use_clock_{&clock_};
  qvnx::testing::ModemPeer peer_;
  std::unique_ptr<qvnx::serial::SerialPort> port_;
  MessageLog log_{"QVSV"};
};

}  // namespace taptest
