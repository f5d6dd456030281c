// The DTMF side of the engine: each numeric page is one dial command, against a scripted modem on a
// pseudo-terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVNXGateway/tap/tests/tap_fixture.h"

namespace taptest {
namespace {

using qvnx::testing::DialOutcome;
using qvnx::testing::ModemPeerLog;
using qvnx::testing::ModemScript;

// A numeric page as the call worker hands it over.
QueuedPage NumericPage(int32_t messageId, const std::string& pin, const std::string& text, int32_t features,
                       int32_t* counter, int32_t* pageCount, PageStatusCell* status) {
  QueuedPage page;
  page.MessageId = messageId;
  page.Pin = pin;
  page.Text = text;
  page.Features = features;
  page.Counter = counter;
  page.PageCount = pageCount;
  page.Status = status;
  return page;
}

class Dtmf : public TapEngineTest {
 protected:
  // A modem that dials and then waits for a carrier that never comes, as a pager line does.
  void SetUp() override {
    TapEngineTest::SetUp();
    ModemScript script;
    script.default_dial = DialOutcome::kNoAnswer;
    Script(script);
  }
  Options Pauses(int32_t retries = 1) {
    Options o;
    o.retries = retries;
    o.pauseAfterDial = 8;
    o.pauseAfterPin = 2;
    o.separator = "*\r;";  // only dial characters reach the modem
    return o;
  }
};

TEST_F(Dtmf, PageIsOneDialCommand) {
  auto engine = Engine(Pauses());
  Page plain;
  Page numbered;
  numbered.counter = 999;
  engine->SendNumeric(NumericPage(1, "1234", "55-12 ok #", 0, nullptr, &plain.number, &plain.status));
  engine->SendNumeric(NumericPage(2, "1234", "55-12 ok #", 1, &numbered.counter, &numbered.number, &numbered.status));

  EXPECT_EQ(plain.status.load(), kPageSent);
  EXPECT_EQ(numbered.status.load(), kPageSent);
  EXPECT_EQ(numbered.number, 999);
  EXPECT_EQ(numbered.counter, 1) << "at 1000 the counter starts again at 1";
  EXPECT_EQ(peer_.Log().dials,
            (std::vector<std::string>{"ATDT5551234,,,,1234,5512#", "ATDT5551234,,,,1234,999*5512#"}));
  EXPECT_EQ(engine->LastDialCommand(), "ATDT5551234,,,,1234,999*5512#");
  EXPECT_TRUE(TapEvents().empty());
}

// The dial mode and the speaker setting the engine offers (the service itself dials by tone with the
// modem's own speaker setting) go into the dial command.
TEST_F(Dtmf, PulseDialingAndSpeakerModeShapeTheDialCommand) {
  struct Row {
    int32_t pulse, speaker;
    const char* want;
  } rows[] = {
      {0, 1, "ATDT5551234,,,,1234,5512#"},
      {1, 1, "ATDP5551234,,,,T1234,5512#"},  // the digits after the pause go by tone
      {0, 0, "ATM2DT5551234,,,,1234,5512#"},
      {1, 2, "ATM0DP5551234,,,,T1234,5512#"},
  };
  for (const Row& r : rows) {
    auto engine = Engine(Pauses());
    engine->SetPulseDialing(r.pulse);
    engine->SetSpeakerMode(r.speaker);
    Page page;
    engine->SendNumeric(NumericPage(1, "1234", "5512#", 0, nullptr, &page.number, &page.status));
    EXPECT_EQ(engine->LastDialCommand(), r.want) << r.pulse << " " << r.speaker;
  }
}

// Answers that refuse the dial fail the page; with retries left the dial is made again.
struct RefusalCase {
  const char* label;
  DialOutcome outcome;
  Event event;
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.label; }

class DtmfRefusals : public Dtmf, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DtmfRefusals, FailThePage) {
  const RefusalCase& c = GetParam();
  ModemScript script;
  script.default_dial = c.outcome;
  Script(script);
  auto engine = Engine(Pauses(2));
  Page page;
  engine->SendNumeric(NumericPage(3, "1234", "42", 0, nullptr, &page.number, &page.status));
  EXPECT_EQ(page.status.load(), kPageFailed);
  EXPECT_EQ(TapEvents(), (std::vector<Event>{c.event}));
  EXPECT_EQ(peer_.Log().dials.size(), 2u);
}

const char kCommand[] = "ATDT5551234,,,,1234,42";

INSTANTIATE_TEST_SUITE_P(
    Modem, DtmfRefusals,
    ::testing::Values(RefusalCase{"Busy", DialOutcome::kBusy, {1012, {kDialled}}},
                      RefusalCase{"NoDialtone", DialOutcome::kNoDialtone, {1011, {kDialled, "COM1:", kCommand}}},
                      RefusalCase{"NoDialTone", DialOutcome::kNoDialTone, {1011, {kDialled, "COM1:", kCommand}}},
                      RefusalCase{"Error", DialOutcome::kError, {1011, {kDialled, "COM1:", kCommand}}},
                      RefusalCase{"NoCarrier", DialOutcome::kNoCarrier, {1013, {kDialled}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Dtmf, BusyThenDelivered) {
  ModemScript script;
  script.dial_outcomes = {DialOutcome::kBusy};
  script.default_dial = DialOutcome::kNoAnswer;
  Script(script);
  auto engine = Engine(Pauses(3));
  Page page;
  engine->SendNumeric(NumericPage(4, "", "7", 0, nullptr, &page.number, &page.status));
  EXPECT_EQ(page.status.load(), kPageSent);
  EXPECT_EQ(peer_.Log().dials, (std::vector<std::string>(2, "ATDT5551234,,,,7")));
  EXPECT_TRUE(TapEvents().empty());
}

TEST_F(Dtmf, NoLineNoDial) {
  Options direct = Pauses();
  direct.direct = 1;
  direct.number = "COM1";
  Options no_port = Pauses();
  no_port.port = false;
  Page on_direct;
  Page without_port;
  Engine(direct)->SendNumeric(NumericPage(5, "1234", "1", 0, nullptr, &on_direct.number, &on_direct.status));
  Engine(no_port)->SendNumeric(NumericPage(6, "1234", "1", 0, nullptr, &without_port.number, &without_port.status));
  EXPECT_EQ(on_direct.status.load(), kPageFailed);
  EXPECT_EQ(without_port.status.load(), kPageFailed);
  EXPECT_EQ(TapEvents(), (std::vector<Event>{{1011, {"COM1", "COM1:", ""}}})) << "no event without a port";
  EXPECT_TRUE(peer_.Log().dials.empty());
}

}  // namespace
}  // namespace taptest
