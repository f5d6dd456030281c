/*
 * Checks how page text is cleaned and how a page number replaces its placeholder. The second test
 * takes one page through PageTextToSend and then MarkPageSent, reading the page number between the
 * two calls and the counter only after both.
 */
#include "QVNXGateway/engine/page_text.h"

#include <gtest/gtest.h>

#include "QVNXGateway/engine/queued_page.h"

namespace {

TEST(PageTextCleaning, BlanksControlAndHighBytesAndTrimsTheEnd) {
  // Each control or high byte becomes one blank, so CR LF leaves two and "\x80\xE9 " leaves three.
  // The blank and tab at the end go.
  EXPECT_EQ(CleanPageText("a\tb\r\nc\x80\xE9 d  \t"), "a b  c   d");
  // DEL lies between the two blanked ranges and stays.
  EXPECT_EQ(CleanPageText("\x7F"), "\x7F");
  EXPECT_EQ(BlankControlBytes("x \n"), "x  ");
  EXPECT_EQ(KeepDigits("12-34 a5"), "12345");
  EXPECT_EQ(KeepDialDigits("(555) 12*3#x"), "55512*3#");
}

TEST(PageTextToSend, NumberedPagesCarryTheCounterWhichWrapsAfter999) {
  struct Case {
    const char* label;
    int32_t numbered;
    bool hasCounter;
    int32_t counter;
    std::string text;
    std::string wantText;
    int32_t wantPageNumber;
    int32_t wantCounterAfter;
  };
  const Case cases[] = {
      {"numbered at 999", 1, true, 999, "XXX- hello", "999- hello", 999, 1},
      {"numbered numeric", 1, true, 4, "XXX- 123", "4- 123", 4, 5},
      {"not numbered", 0, true, 7, "plain", "plain", -1, 7},
      {"numbered without a counter drops the placeholder", 1, false, 0, "XXX- hi", "hi", -1, 0},
  };
  for (const auto& c : cases) {
    int32_t counter = c.counter;
    int32_t pageNumber = -1;
    PageStatusCell status{kPagePending};
    QueuedPage page;
    page.Text = c.text;
    page.Numbered = c.numbered;
    // A null counter makes even a numbered page go out without a number, and the -1 in pageNumber
    // then stays.
    page.Counter = c.hasCounter ? &counter : nullptr;
    page.PageCount = &pageNumber;
    page.Status = &status;
    EXPECT_EQ(PageTextToSend(page), c.wantText) << c.label;
    EXPECT_EQ(pageNumber, c.wantPageNumber) << c.label;
    MarkPageSent(page);
    EXPECT_EQ(status.load(), kPageSent) << c.label;
    EXPECT_EQ(counter, c.hasCounter ? c.wantCounterAfter : c.counter) << c.label;
  }
}

}  // namespace
