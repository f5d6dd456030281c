// The TAP side of the engine against a scripted modem and paging terminal on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/tap/tap_codec.h"
#include "QVNXGateway/tap/tests/tap_fixture.h"

namespace taptest {
namespace {

using qvnx::testing::DialOutcome;
using qvnx::testing::ModemPeerLog;
using qvnx::testing::ModemScript;
using qvnx::testing::TapBlock;
using qvnx::testing::TapPage;
using qvnx::testing::TapReply;

std::vector<std::string> PageTexts(const ModemPeerLog& log) {
  std::vector<std::string> out;
  for (const TapPage& p : log.pages) out.push_back(p.text);
  return out;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST_F(TapEngineTest, DeliversAPage) {
  auto engine = Engine(2);
  Page page;
  Queue(*engine, 7, page, "Hello world\r\nbye");
  engine->SendAlpha();

  EXPECT_EQ(page.status.load(), kPageSent);
  EXPECT_EQ(engine->QueueSize(), 0u);
  const ModemPeerLog log = peer_.Log();
  EXPECT_EQ(log.dials, (std::vector<std::string>{"ATDT5551234"}));
  EXPECT_EQ(log.logins, (std::vector<std::string>{kPassword}));
  ASSERT_EQ(log.pages.size(), 1u);
  EXPECT_EQ(log.pages[0].pin, "1234");
  EXPECT_EQ(log.pages[0].text, "Hello world  bye") << "line ends go out as blanks";
  ASSERT_EQ(log.blocks.size(), 1u);
  EXPECT_TRUE(log.blocks[0].checksum_ok);
  EXPECT_EQ(log.logoffs, 1);
  EXPECT_FALSE(log.online) << "hung up after the logoff";
  EXPECT_EQ(log.escapes, 1);
  EXPECT_TRUE(TapEvents().empty());
  EXPECT_EQ(WorkResults(7), (std::vector<std::string>{"SENT"}));

  // Traces carry the port handle; the detail category shows each block exactly as written; the
  // password appears nowhere.
  const std::string prefix = std::to_string(port_->Handle()) + ": ";
  const auto traces = Traces();
  for (const char* step : {"In SendAlpha()", "In DoTAPDial()", "In DoTAPAwaitLoginPrompt()", "In DoTAPLogin()",
                           "In DoTAPAwaitGoAhead()", "In DoTAPSendBlock()", "In DoTAPLogoff()"}) {
    EXPECT_TRUE(Contains(traces, prefix + step)) << step;
  }
  EXPECT_TRUE(Contains(traces, prefix + log.blocks[0].raw));
  for (const auto& r : sink_.Records()) {
    for (const auto& s : r.strings) EXPECT_EQ(s.find(kPassword), std::string::npos) << s;
  }
}

// Long texts: blocks of 240 characters, pages split at blanks, the counter on a numbered page, and the
// pages past the maximum dropped.
TEST_F(TapEngineTest, SplitsTextsIntoPagesAndBlocks) {
  auto engine = Engine(0);
  Page long_page;
  Page words;
  Page numbered;
  Page cut;
  numbered.counter = 999;
  const std::string long_text = std::string(240, 'a') + std::string(240, 'b') + std::string(120, 'c');
  Queue(*engine, 1, long_page, long_text, "123456", 1000);
  Queue(*engine, 2, words, "aaaa bbbb cccc dddd eeeeee", "99", 10, 9);
  Queue(*engine, 3, numbered, "Hi", "99", 100, 9, /*numbered=*/true);
  Queue(*engine, 4, cut, "0123456789abc", "99", 10, 1);
  engine->SendAlpha();

  const ModemPeerLog log = peer_.Log();
  EXPECT_EQ(log.connects, 1);
  EXPECT_EQ(PageTexts(log), (std::vector<std::string>{long_text, "aaaa ...", "bbbb ...", "cccc ...", "dddd ...",
                                                      "eeeeee", "999- Hi", "0123456..."}));
  ASSERT_GE(log.blocks.size(), 3u);
  const struct {
    bool first;
    bool last;
    size_t length;
  } want[] = {{true, false, 240}, {false, false, 240}, {false, true, 120}};
  for (size_t i = 0; i < 3; ++i) {
    const TapBlock& b = log.blocks[i];
    EXPECT_TRUE(b.checksum_ok) << i;
    EXPECT_EQ(b.first, want[i].first) << i;
    EXPECT_EQ(b.last, want[i].last) << i;
    EXPECT_EQ(b.text.size(), want[i].length) << i;
  }
  EXPECT_EQ(log.blocks[0].pin, "123456");
  for (Page* p : {&long_page, &words, &numbered, &cut}) EXPECT_EQ(p->status.load(), kPageSent);
  EXPECT_EQ(numbered.number, 999);
  EXPECT_EQ(numbered.counter, 1) << "past 999 the counter starts again at 1";
  EXPECT_TRUE(TapEvents().empty());
}

// A terminal takes blocks of at most 256 characters (250 between STX and the US or ETX): a long PIN
// leaves less room for text in the first block, whether the page ends there or goes on.
TEST_F(TapEngineTest, LongPinKeepsEveryBlockWithinTheLimit) {
  auto engine = Engine(0);
  const std::string pin(16, '7');
  const std::string long_text = std::string(240, 'a') + std::string(240, 'b');
  const std::string one_block = std::string(233, 'c');  // fits one block only with a short PIN
  Page long_page;
  Page short_page;
  Queue(*engine, 1, long_page, long_text, pin, 1000);
  Queue(*engine, 2, short_page, one_block, pin, 1000);
  engine->SendAlpha();

  const ModemPeerLog log = peer_.Log();
  EXPECT_EQ(PageTexts(log), (std::vector<std::string>{long_text, one_block}));
  for (const TapBlock& b : log.blocks) EXPECT_LE(b.raw.size(), 256u) << b.raw;
  ASSERT_FALSE(log.blocks.empty());
  EXPECT_EQ(log.blocks[0].pin, pin);
  EXPECT_EQ(long_page.status.load(), kPageSent);
  EXPECT_EQ(short_page.status.load(), kPageSent);
  EXPECT_TRUE(TapEvents().empty());
}

// How the terminal's answers to blocks decide the pages, the events and the connections.
struct ReplyCase {
  const char* label;
  std::vector<TapReply> replies;  // then default_block
  TapReply rest;
  int32_t retries;
  int pages;
  std::vector<int32_t> statuses;
  std::vector<int> events;  // each with the provider number and the PIN
  int connects;
  int blocks;
  int logoffs;
};

std::ostream& operator<<(std::ostream& os, const ReplyCase& c) { return os << c.label; }

class TapReplies : public TapEngineTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(TapReplies, DecideThePages) {
  const ReplyCase& c = GetParam();
  ModemScript script;
  script.block_replies.assign(c.replies.begin(), c.replies.end());
  script.default_block = c.rest;
  Script(script);
  auto engine = Engine(c.retries);
  std::deque<Page> pages(static_cast<size_t>(c.pages));
  for (int i = 0; i < c.pages; ++i) Queue(*engine, 10 + i, pages[static_cast<size_t>(i)], "page " + std::to_string(i));
  engine->SendAlpha();

  std::vector<int32_t> statuses;
  for (const Page& p : pages) statuses.push_back(p.status.load());
  EXPECT_EQ(statuses, c.statuses);
  std::vector<Event> want;
  for (int id : c.events) want.push_back({id, {kDialled, "1234"}});
  EXPECT_EQ(TapEvents(), want);
  const ModemPeerLog log = peer_.Log();
  EXPECT_EQ(log.connects, c.connects);
  EXPECT_EQ(static_cast<int>(log.blocks.size()), c.blocks);
  EXPECT_EQ(log.logoffs, c.logoffs);
  for (const TapBlock& b : log.blocks) EXPECT_TRUE(b.checksum_ok);
  EXPECT_EQ(engine->QueueSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TapReplies,
    ::testing::Values(
        ReplyCase{"NakTwiceThenAck", {TapReply::kNak, TapReply::kNak}, TapReply::kAck, 0, 2, {0, 0}, {}, 1, 4, 1},
        // Three sends per connection, event 1021 each time; after the last connection the page fails.
        ReplyCase{"NakEveryTime", {}, TapReply::kNak, 1, 1, {-1}, {1021, 1021}, 2, 6, 1},
        ReplyCase{"RsRefusesOnePageOnly", {TapReply::kRs, TapReply::kRs, TapReply::kRs}, TapReply::kAck, 0, 2,
                  {-1, 0}, {1022}, 1, 4, 1},
        // The delayed page ends the connection, is dropped unsent from the next one and keeps -3.
        ReplyCase{"DelayWithAnotherConnection", {TapReply::kDelay}, TapReply::kAck, 1, 2, {-3, 0}, {}, 2, 2, 1},
        ReplyCase{"DelayOnTheLastConnection", {TapReply::kDelay}, TapReply::kAck, 0, 1, {-1}, {}, 1, 1, 1},
        // ESC EOT: the terminal hung up, so no logoff.
        ReplyCase{"Disconnect", {TapReply::kEscEot}, TapReply::kAck, 0, 2, {-1, -1}, {1017}, 1, 1, 0},
        ReplyCase{"NoAnswer", {TapReply::kSilent}, TapReply::kAck, 0, 1, {-1}, {1017}, 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.label); });

// Failures before any page goes out fail every page with one event and a work-file result.
struct ConnectCase {
  const char* label;
  ModemScript script;
  int32_t retries;
  Event event;
  int dials;
  int logins;
  bool dialRetried = false;  // a dial was repeated within one login attempt
};

std::ostream& operator<<(std::ostream& os, const ConnectCase& c) { return os << c.label; }

ModemScript Dialling(DialOutcome outcome) {
  ModemScript s;
  s.default_dial = outcome;
  return s;
}
ModemScript NoPrompt() {
  ModemScript s;
  s.prompt_after_crs = -1;
  return s;
}
ModemScript LoginRefused() {
  ModemScript s;
  s.default_login = TapReply::kEscEot;
  return s;
}
ModemScript NoGoAhead() {
  ModemScript s;
  s.go_ahead = false;
  return s;
}

class TapConnectFailures : public TapEngineTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(TapConnectFailures, FailEveryPage) {
  const ConnectCase& c = GetParam();
  Script(c.script);
  auto engine = Engine(c.retries);
  Page first;
  Page second;
  Queue(*engine, 21, first, "one");
  Queue(*engine, 22, second, "two");
  engine->SendAlpha();

  EXPECT_EQ(first.status.load(), kPageFailed);
  EXPECT_EQ(second.status.load(), kPageFailed);
  EXPECT_EQ(TapEvents(), (std::vector<Event>{c.event}));
  const std::string code = std::to_string(c.event.id);
  EXPECT_EQ(WorkResults(21), (std::vector<std::string>{code}));
  EXPECT_EQ(WorkResults(22), (std::vector<std::string>{code}));
  const ModemPeerLog log = peer_.Log();
  EXPECT_EQ(static_cast<int>(log.dials.size()), c.dials);
  EXPECT_EQ(static_cast<int>(log.logins.size()), c.logins);
  EXPECT_TRUE(log.pages.empty());
  if (c.dialRetried) {
    EXPECT_TRUE(Contains(Traces(), std::to_string(port_->Handle()) + ": Doing dial retry 0 to 5551234"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Line, TapConnectFailures,
    ::testing::Values(
        // A dial is repeated up to the retry count, then the call ends at once.
        ConnectCase{"Busy", Dialling(DialOutcome::kBusy), 2, {1012, {kDialled}}, 2, 0, true},
        ConnectCase{"NoDialtone", Dialling(DialOutcome::kNoDialtone), 2,
                    {1011, {kDialled, "COM1:", "ATDT5551234"}}, 2, 0, true},
        ConnectCase{"NoDialTone", Dialling(DialOutcome::kNoDialTone), 1,
                    {1011, {kDialled, "COM1:", "ATDT5551234"}}, 1, 0},
        ConnectCase{"NoCarrierInTime", Dialling(DialOutcome::kNoAnswer), 1, {1013, {kDialled}}, 1, 0},
        ConnectCase{"NoLoginPrompt", NoPrompt(), 0, {1015, {kDialled}}, 1, 0},
        // Each login attempt dials again.
        ConnectCase{"LoginRefused", LoginRefused(), 1, {1019, {kDialled}}, 2, 2},
        ConnectCase{"NoGoAhead", NoGoAhead(), 0, {1020, {kDialled}}, 1, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TapEngineTest, LoginNakIsAskedAgain) {
  ModemScript script;
  script.login_replies = {TapReply::kNak, TapReply::kSilent};
  Script(script);
  auto engine = Engine(0);
  Page page;
  Queue(*engine, 30, page, "after two tries");
  engine->SendAlpha();
  EXPECT_EQ(page.status.load(), kPageSent);
  EXPECT_EQ(peer_.Log().logins.size(), 3u);
  EXPECT_EQ(PageTexts(peer_.Log()), (std::vector<std::string>{"after two tries"}));
}

// A direct line is already connected to the terminal: nothing is dialled and nothing hung up.
TEST_F(TapEngineTest, DirectLineNeitherDialsNorHangsUp) {
  uint32_t written = 0;
  ASSERT_EQ(port_->Write("ATD1\r", written), 0u);  // puts the simulated terminal online
  ASSERT_TRUE(peer_.WaitFor([](const ModemPeerLog& l) { return l.online; }, 5000));
  Options o;
  o.direct = 1;
  o.number = "COM1";
  auto engine = Engine(o);
  Page page;
  Queue(*engine, 40, page, "direct");
  engine->SendAlpha();
  EXPECT_EQ(page.status.load(), kPageSent);
  const ModemPeerLog log = peer_.Log();
  EXPECT_EQ(log.dials.size(), 1u) << "only the test's own";
  EXPECT_EQ(log.escapes, 0);
  EXPECT_EQ(PageTexts(log), (std::vector<std::string>{"direct"}));
  EXPECT_EQ(log.logoffs, 1);
}

TEST_F(TapEngineTest, NoPortFailsThePagesQuietly) {
  Options o;
  o.port = false;
  auto engine = Engine(o);
  Page page;
  Queue(*engine, 50, page, "nowhere");
  engine->SendAlpha();
  EXPECT_EQ(page.status.load(), kPageFailed);
  EXPECT_EQ(WorkResults(50), (std::vector<std::string>{"1010"}));
  EXPECT_TRUE(TapEvents().empty()) << "1010 goes to the work file only";
  EXPECT_TRUE(Contains(Traces(), "4294967295: In SendAlpha()"));
}

TEST_F(TapEngineTest, TraceMaskIsTakenWhenTheEngineIsBuilt) {
  Options o;
  o.port = false;
  SetDebugMask(0);
  auto quiet = Engine(o);
  SetDebugMask(kTraceTap);
  Page page;
  Queue(*quiet, 60, page, "x");
  quiet->SendAlpha();
  EXPECT_TRUE(Traces().empty());

  auto steps_only = Engine(o);
  Page other;
  Queue(*steps_only, 61, other, "x");
  const auto traces = Traces();
  EXPECT_TRUE(Contains(traces, "4294967295: Max Page Length = 200"));
  EXPECT_TRUE(Contains(traces, "4294967295: Leaving QueueAlphaWithBreaks()"));
}

}  // namespace
}  // namespace taptest
