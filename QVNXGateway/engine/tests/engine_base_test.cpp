/*
 * Drives the shared page engine through a small engine that answers SendPage from a prepared list
 * and records each text. The tests queue pages, inspect copies of the queue, run SendAlpha and
 * then check the status cells, the counter and the events caught in memory. No connection is made;
 * a flag decides whether opening succeeds. Pages hold only pointers to the status cells and
 * counters, so these must live until the sending is over.
 */
#include "QVNXGateway/engine/engine_base.h"

#include <gtest/gtest.h>

#include "QVNXGateway/events/event_writers.h"
#include "platform/eventlog/eventlog.h"
#include "tests/support/temp_root.h"

namespace {

constexpr uint32_t kTestFailure = 0xC0000BB9;  // an engine failure event id

// An engine whose provider accepts or refuses pages as the test says, and records what it was sent.
class TestEngine : public PageEngineBase {
 public:
  explicit TestEngine(std::string entry, bool alphaPinDigitsOnly = true)
      : PageEngineBase(std::move(entry), 5, nullptr, kTraceSnpp, alphaPinDigitsOnly) {}

  bool opens = true;
  std::vector<uint32_t> results;  // per page sent, in order; missing = accepted
  std::vector<std::string> sent;
  std::vector<const QueuedPage*> seen;
  std::vector<QueuedPage> queued() const {
    std::vector<QueuedPage> out;
    // Queue() is not const in the base, hence the cast. The pages are copied, so a test can still
    // read them after SendAlpha has emptied the queue.
    for (const auto& p : const_cast<TestEngine*>(this)->Queue()) out.push_back(*p);
    return out;
  }

 protected:
  bool OpenForSend() override { return opens; }
  uint32_t SendPage(QueuedPage& page, const std::string& text) override {
    (void)page;
    // Taken before the push, so the first page sent reads results[0]. A page the loop skips never
    // gets here and uses up no result.
    size_t i = sent.size();
    sent.push_back(text);
    return i < results.size() ? results[i] : 0;
  }
};

class EngineBaseTest : public ::testing::Test {
 protected:
  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink events_;
  ReplyChoiceList replies_{"Yes", "No"};

  // A page with the fields every test sets; the others keep their defaults.
  static QueuedPage Page(int32_t messageId, std::string pin, std::string text, PageStatusCell* status) {
    QueuedPage page;
    page.MessageId = messageId;
    page.Pin = std::move(pin);
    page.Text = std::move(text);
    page.Status = status;
    return page;
  }
  // 80 characters and 9 pages: the short texts used with it stay on one page.
  static constexpr PageLimits kRoomy{80, 9};
};

TEST_F(EngineBaseTest, SplitPagesCarryCounterOnFirstAndRepliesOnLast) {
  TestEngine engine("SNPP:host:444");
  PageStatusCell status{kPagePending};
  int32_t counter = 7;
  int32_t pageNumber = -1;
  QueuedPage page = Page(12, "55-1(2)", "one two three four five\r\n", &status);
  page.Features = 1;
  page.Counter = &counter;
  page.PageCount = &pageNumber;
  page.TwoWay = 1;
  page.SenderAddress = "sender";
  page.SentTo = "Bob";
  page.Address = "A/SNPP:host";
  page.ReplyChoices = &replies_;
  page.ReportRequested = 1;
  // The text to split is "XXX- one two three four five". At 12 characters "XXX- one ..." just
  // fits, "two three ..." would need 13, so "two ..." stands alone, and "four five" ends the text
  // without dots.
  engine.QueueAlphaWithBreaks(std::move(page), PageLimits{12, 9999});
  auto pages = engine.queued();
  ASSERT_EQ(pages.size(), 4u);
  EXPECT_EQ(pages[0].Text, "XXX- one ...");
  EXPECT_EQ(pages[1].Text, "two ...");
  EXPECT_EQ(pages[2].Text, "three ...");
  EXPECT_EQ(pages[3].Text, "four five");
  for (size_t i = 0; i < pages.size(); ++i) {
    const bool last = i + 1 == pages.size();
    EXPECT_EQ(pages[i].Numbered, i == 0 ? 1 : 0) << i;
    // Compares addresses: the pages refer to the caller's list and do not copy it.
    EXPECT_EQ(pages[i].ReplyChoices, last ? &replies_ : nullptr) << i;
    EXPECT_EQ(pages[i].ReportRequested, last ? 1 : 0) << i;
    EXPECT_EQ(pages[i].Pin, "5512") << i;
    EXPECT_EQ(pages[i].TwoWay, 1) << i;
    EXPECT_EQ(pages[i].SentTo, "Bob") << i;
  }
  EXPECT_EQ(engine.SendAlpha(0), 1);
  EXPECT_EQ(engine.sent, (std::vector<std::string>{"7- one ...", "two ...", "three ...", "four five"}));
  // Four pieces move the counter by one, as only the first is numbered. PageCount below receives
  // the 7 that was sent, not the next value.
  EXPECT_EQ(counter, 8);
  EXPECT_EQ(pageNumber, 7);
  EXPECT_EQ(status.load(), kPageSent);
  EXPECT_EQ(engine.QueueSize(), 0u);
}

TEST_F(EngineBaseTest, EntryLimitWinsUnlessItIsMinusOneAndTruncationDropsReplies) {
  TestEngine engine("SMTP:x");
  // The entry's 10 must win over the call's 100 passed below.
  engine.SetMaxCharacters(10);
  PageStatusCell status{kPagePending};
  QueuedPage page = Page(1, "1", std::string(30, 'a'), &status);
  page.ReplyChoices = &replies_;
  page.ReportRequested = 1;
  engine.QueueAlphaWithBreaks(std::move(page), PageLimits{100, 2});
  auto pages = engine.queued();
  ASSERT_EQ(pages.size(), 2u);
  for (const auto& p : pages) {
    // Seven letters and the dots fill the 10 characters. Two pages hold 14 of the 30 letters, so
    // the text is cut and even the second page loses its choices and report flag.
    EXPECT_EQ(p.Text, "aaaaaaa...");
    EXPECT_EQ(p.ReplyChoices, nullptr);
    EXPECT_EQ(p.ReportRequested, 0);
  }
}

TEST_F(EngineBaseTest, NumericPagesKeepDialDigitsAndAlphaPinRuleFollowsTheEngine) {
  TestEngine digits("SNPP:h");
  TestEngine keeps("SMTP:h", false);
  PageStatusCell status{kPagePending};
  int32_t counter = 4;
  for (TestEngine* e : {&digits, &keeps}) {
    QueuedPage numeric = Page(3, "12a3", "1-2*3#x", &status);
    // This feature value makes the page numbered; TwoWay is set to 1 so that the check for 0
    // proves QueueNumeric clears it.
    numeric.Features = 1;
    numeric.Counter = &counter;
    numeric.TwoWay = 1;
    numeric.ReplyChoices = &replies_;
    numeric.ReportRequested = 1;
    e->QueueNumeric(std::move(numeric));
    e->QueueAlphaWithBreaks(Page(0, "9x9", "hi", &status), kRoomy);
  }
  auto d = digits.queued();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].Text, "XXX- 12*3#");
  EXPECT_EQ(d[0].Pin, "123");
  EXPECT_EQ(d[0].Numbered, 1);
  EXPECT_EQ(d[0].TwoWay, 0);
  EXPECT_EQ(d[0].ReplyChoices, &replies_);
  EXPECT_EQ(d[1].Pin, "99");
  auto k = keeps.queued();
  EXPECT_EQ(k[0].Pin, "123");  // numeric pages keep digits in every engine
  EXPECT_EQ(k[1].Pin, "9x9");
  digits.SendAlpha(0);
  // Both engines queued a numbered page on this counter, yet it is still 4 here: queueing does not
  // move it, only an accepted page does.
  EXPECT_EQ(digits.sent[0], "4- 12*3#");
}

TEST_F(EngineBaseTest, SendLoopSkipsFinishedPagesAndFailsRefusedOnes) {
  TestEngine engine("SNPP:h");
  // Failed before it is queued, so the loop must drop the page without sending it or reporting it
  // again.
  PageStatusCell already{kPageFailed};
  PageStatusCell refused{kPagePending};
  PageStatusCell ok{kPagePending};
  engine.QueueAlphaWithBreaks(Page(1, "1", "skip me", &already), kRoomy);
  engine.QueueAlphaWithBreaks(Page(2, "22", "refused", &refused), kRoomy);
  engine.QueueAlphaWithBreaks(Page(3, "3", "fine", &ok), kRoomy);
  // Two results for three pages, because the first page is never sent: the failure meets "refused"
  // and the 0 meets "fine".
  engine.results = {kTestFailure, 0};
  // The result is 1 although a page was refused: it tells that the queue was worked through, not
  // that every page was accepted.
  EXPECT_EQ(engine.SendAlpha(1), 1);
  EXPECT_EQ(engine.sent, (std::vector<std::string>{"refused", "fine"}));
  EXPECT_EQ(already.load(), kPageFailed);
  EXPECT_EQ(refused.load(), kPageFailed);
  EXPECT_EQ(ok.load(), kPageSent);
  // The sink is searched by the low 16 bits of the id, here 0x0BB9. The single hit belongs to PIN
  // 22; the page that had failed earlier adds none.
  auto failures = events_.WithId(kTestFailure & 0xFFFF);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].strings, (std::vector<std::string>{"22"}));
  EXPECT_EQ(failures[0].type, qvnx::eventlog::kError);
}

TEST_F(EngineBaseTest, UnreachableProviderLeavesPagesForTheFallbackOrFailsThem) {
  for (int fallbackLeft : {1, 0}) {
    TestEngine engine("WCTP:h");
    engine.opens = false;
    PageStatusCell a{kPagePending};
    PageStatusCell b{kPagePending};
    engine.QueueAlphaWithBreaks(Page(1, "1", "a", &a), kRoomy);
    engine.QueueAlphaWithBreaks(Page(2, "2", "b", &b), kRoomy);
    EXPECT_EQ(engine.SendAlpha(fallbackLeft), 0);
    // With a fallback left the pages stay pending for the next entry's engine; without one,
    // SendAlpha itself sets them to -1.
    const int32_t want = fallbackLeft ? kPagePending : kPageFailed;
    EXPECT_EQ(a.load(), want) << fallbackLeft;
    EXPECT_EQ(b.load(), want) << fallbackLeft;
    EXPECT_TRUE(engine.sent.empty());
  }
}

TEST_F(EngineBaseTest, ReportEventTakesStringsUpToTheFirstMissingOne) {
  // The null ends the list, so "d" is dropped and does not move up into the third place, where the
  // event text would show it as something else.
  PageEngineBase::ReportEvent(kTestFailure, "a", "b", nullptr, "d");
  PageEngineBase::ReportEvent(kTestFailure, "1", "2", "3", "4");
  auto got = events_.WithId(kTestFailure & 0xFFFF);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].strings, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(got[1].strings, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(EngineBaseTest, TracesFollowTheEnginesDebugBit) {
  TestEngine engine("SNPP:h");
  PageStatusCell s{kPagePending};
  // With the bit off, queueing must write no trace at all; the same call is then repeated with the
  // bit on.
  SetDebugMask(0);
  engine.QueueAlphaWithBreaks(Page(1, "1", "x", &s), kRoomy);
  EXPECT_TRUE(events_.WithId(1001).empty());
  SetDebugMask(kTraceSnpp);
  engine.QueueAlphaWithBreaks(Page(1, "1", "x", &s), kRoomy);
  // The mask is set outside the engine and would outlast it, so it goes back to 0 before other
  // tests run.
  SetDebugMask(0);
  std::vector<std::string> lines;
  for (const auto& r : events_.WithId(1001)) lines.push_back(r.strings.at(0));
  // The piece's own text is traced before QueueAlpha is entered, so "x" stands ahead of the inner
  // pair of lines.
  EXPECT_EQ(lines, (std::vector<std::string>{"In QueueAlphaWithBreaks()", "x", "In QueueAlpha()", "Leaving QueueAlpha()",
                                             "Leaving QueueAlphaWithBreaks()"}));
}

}  // namespace
