/*
 * Builds the surroundings of an engine under test and turns what the engine leaves behind into
 * values a test can compare. SetUp maps and opens the port, Script prepares the peer, and Engine
 * and Queue feed the code under test. Afterwards the results are read from two places: the event
 * sink, which holds both error events and traces, and the work files under the private root.
 */
#include "QVNXGateway/tap/tests/tap_fixture.h"

#include <sstream>

#include "QVNXGateway/events/event_writers.h"
#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/serial/port_names.h"
#include "tests/support/text_lines.h"

namespace taptest {

std::ostream& operator<<(std::ostream& os, const Event& e) {
  os << e.id;
  for (const auto& s : e.strings) os << " [" << s << "]";
  return os;
}

void TapEngineTest::SetUp() {
  // Has to come before any engine is built, because an engine takes the mask over at construction.
  SetDebugMask(kTraceTap | kTraceTapDetail);
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::serial::kSerialCommKey), ERROR_SUCCESS);
  // The value ties the name COM1 to the peer's pseudo-terminal, so it must exist before Open is
  // called with that name.
  ASSERT_EQ(key.SetString(peer_.SlavePath(), "COM1"), ERROR_SUCCESS);
  ASSERT_EQ(qvnx::serial::SerialPort::Open("COM1", port_), ERROR_SUCCESS);
  ASSERT_EQ(port_->SetState(qvnx::serial::LineSettings{}), ERROR_SUCCESS);  // raw, as the pool opens it
  log_.Settings().ProgressLogging = 1;
  log_.Settings().ProgressLoggingDirectory = root_.path().string();
  log_.SetWorkFilePrefix("GW");
}

void TapEngineTest::TearDown() { SetDebugMask(0); }

std::unique_ptr<CPageEngineTAP> TapEngineTest::Engine(const Options& o) {
  // The port and the log are only lent: the fixture owns both, so the engine must not outlive it.
  return std::make_unique<CPageEngineTAP>("COM1:", o.direct, o.port ? port_.get() : nullptr, o.number, kPassword,
                                          o.pauseAfterDial, o.pauseAfterPin, o.separator, o.retries, &log_);
}

void TapEngineTest::Script(qvnx::testing::ModemScript script) {
  peer_.SetScript(std::move(script));
  // Comes after SetScript, so that the next call already runs under the new script.
  peer_.HangUp();
}

void TapEngineTest::Queue(CPageEngineTAP& engine, int32_t id, Page& page, const std::string& text,
                          const std::string& pin, int32_t maxLength, int32_t maxPages, bool numbered) {
  MessageLog::Page record;
  record.MessageId = static_cast<uint32_t>(id);
  record.Text = text;
  // Creates the message's work file before the engine runs; WorkResults later looks for the result
  // lines in it.
  log_.WriteWorkFile(record);
  QueuedPage queued;
  queued.MessageId = id;
  queued.Pin = pin;
  queued.Text = text;
  // The engine gets pointers into the caller's Page, which therefore has to live until the engine
  // is done with it.
  queued.Status = &page.status;
  queued.Features = numbered ? 1 : 0;
  queued.Counter = numbered ? &page.counter : nullptr;
  queued.PageCount = &page.number;
  engine.QueueAlphaWithBreaks(std::move(queued), PageLimits{maxLength, maxPages});
}

std::vector<Event> TapEngineTest::TapEvents() const {
  std::vector<Event> out;
  for (const auto& r : sink_.Records()) {
    // The sink also holds the 1001 traces, which this range leaves out.
    if (r.event_id >= 1010 && r.event_id <= 1022) {
      EXPECT_EQ(r.type, qvnx::eventlog::kError);
      out.push_back({r.event_id, r.strings});
    }
  }
  return out;
}

std::vector<std::string> TapEngineTest::Traces() const {
  std::vector<std::string> out;
  for (const auto& r : sink_.WithId(1001)) out.push_back(r.strings.at(0));
  return out;
}

std::vector<std::string> TapEngineTest::WorkResults(int32_t id) const {
  const std::string text = qvnx::testing::ReadText((root_.path() / ("GW" + std::to_string(id) + ".wrk")).string());
  std::vector<std::string> out;
  std::istringstream lines(text);
  const std::string key = "return_code = ";
  for (std::string line; std::getline(lines, line);) {
    // getline splits at LF only, so the CR of a CR LF line end would stay in the returned value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with(key)) out.push_back(line.substr(key.size()));
  }
  return out;
}

}  // namespace taptest
