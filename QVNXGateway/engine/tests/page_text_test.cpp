#include "QVNXGateway/engine/page_text.h"

#include <gtest/gtest.h>

#include "QVNXGateway/engine/queued_page.h"

namespace {

struct SplitCase {
  const char* label;
  std::string text;
  int32_t limit;
  int32_t maxPages;
  std::vector<std::string> want;
  bool truncated;
};

TEST(SplitPageText, CutsAtBlanksAndMarksTheCut) {
  const SplitCase cases[] = {
      {"fits", "hello", 10, 9999, {"hello"}, false},
      {"exactly the limit", "0123456789", 10, 9999, {"0123456789"}, false},
      {"no blank: limit-3 characters a piece", "ABCDEFGHIJKLMNOPQRSTUVWXY", 10, 9999,
       {"ABCDEFG...", "HIJKLMN...", "OPQRSTU...", "VWXY"}, false},
      {"cut one past the last blank of the window", "one two three four", 10, 9999,
       {"one ...", "two ...", "three four"}, false},
      {"blank beyond the window is not used", "abcdefg hij", 10, 9999, {"abcdefg...", " hij"}, false},
      {"maximum pages drop the rest", std::string(20, 'x'), 10, 1, {"xxxxxxx..."}, true},
      {"maximum pages reached exactly", std::string(14, 'x') + std::string(10, 'y'), 10, 2,
       {"xxxxxxx...", "xxxxxxx..."}, true},
      {"last piece fits after the cut", std::string(14, 'x') + "yy", 10, 2, {"xxxxxxx...", "xxxxxxxyy"}, false},
      {"maximum pages 0 still gives one piece", std::string(20, 'x'), 10, 0, {"xxxxxxx..."}, true},
      {"limit below 4 taken as 4", "abcdef", 2, 9999, {"a...", "b...", "cdef"}, false},
      {"limit 0 with maximum pages 0 ends", "abcdefgh", 0, 0, {"a..."}, true},
      {"negative limit", "abcde", -1, 9999, {"a...", "bcde"}, false},
      {"empty text is one empty page", "", 10, 9999, {""}, false},
  };
  for (const auto& c : cases) {
    SplitText got = SplitPageText(c.text, c.limit, c.maxPages);
    EXPECT_EQ(got.Pieces, c.want) << c.label;
    EXPECT_EQ(got.Truncated, c.truncated) << c.label;
  }
}

TEST(PageTextCleaning, BlanksControlAndHighBytesAndTrimsTheEnd) {
  EXPECT_EQ(CleanPageText("a\tb\r\nc\x80\xE9 d  \t"), "a b  c   d");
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
    page.Counter = c.hasCounter ? &counter : nullptr;
    page.PageNumber = &pageNumber;
    page.Status = &status;
    EXPECT_EQ(PageTextToSend(page), c.wantText) << c.label;
    EXPECT_EQ(pageNumber, c.wantPageNumber) << c.label;
    MarkPageSent(page);
    EXPECT_EQ(status.load(), kPageSent) << c.label;
    EXPECT_EQ(counter, c.hasCounter ? c.wantCounterAfter : c.counter) << c.label;
  }
}

}  // namespace
