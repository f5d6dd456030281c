/*
 * Checks how a page text is cut into pieces of limited length, and that CountPagePieces agrees
 * with the number of pieces SplitPageText really makes. Both are run on the same rows, once with
 * short limits raised to 4 and once with them kept.
 */
#include "QVNXGateway/flow/page_split.h"

#include <gtest/gtest.h>

#include "common/device/device_values.h"

namespace {

// truncated is true only when text was dropped because maxPages was reached, not whenever a text
// was cut.
struct SplitCase {
  const char* label;
  std::string text;
  int32_t limit;
  int32_t maxPages;
  std::vector<std::string> want;
  bool truncated;
};

// A cut piece ends in "...", so a limit of 10 leaves 7 characters of text. For "one two three
// four" the window is "one two"; its last blank is at 3, so the piece takes "one " and the rest
// starts at "two". The next window, "two thr", gives "two ...", and "three four" has exactly 10
// characters and fits uncut.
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
    // Called without a mode, the split must behave as kRaised, which the count below names
    // outright.
    SplitText got = SplitPageText(c.text, c.limit, c.maxPages);
    EXPECT_EQ(got.Pieces, c.want) << c.label;
    EXPECT_EQ(got.Truncated, c.truncated) << c.label;
    EXPECT_EQ(CountPagePieces(c.text, c.limit, c.maxPages, ShortLimit::kRaised), static_cast<int32_t>(c.want.size()))
        << c.label;
  }
}

// The call list's count keeps a short limit: the pieces take no text and the count runs up to the
// maximum pages; a limit of 4 or more splits as the engines do.
TEST(SplitPageText, AKeptShortLimitMakesEmptyPiecesUpToTheMaximum) {
  // A limit of 3 has room for the marker alone, so each piece takes 0 characters and the text
  // never gets shorter. Only maxPages ends the run, which is why these rows keep it small.
  const SplitCase cases[] = {
      {"limit 3", "abcdef", 3, 4, {"...", "...", "...", "..."}, true},
      {"negative limit, maximum 0", "abc", -5, 0, {"..."}, true},
      {"short text still fits", "ab", 3, 4, {"ab"}, false},
      {"limit 4 as raised", "abcdef", 4, 9999, {"a...", "b...", "cdef"}, false},
  };
  for (const auto& c : cases) {
    SplitText got = SplitPageText(c.text, c.limit, c.maxPages, ShortLimit::kKept);
    EXPECT_EQ(got.Pieces, c.want) << c.label;
    EXPECT_EQ(got.Truncated, c.truncated) << c.label;
    EXPECT_EQ(CountPagePieces(c.text, c.limit, c.maxPages, ShortLimit::kKept), static_cast<int32_t>(c.want.size()))
        << c.label;
  }
}

TEST(WithCounterRoom, OnlyTheSendCounterBitAddsThePlaceholder) {
  // The placeholder takes 5 characters, "XXX- ", so adding it before the split leaves room for the
  // counter.
  EXPECT_EQ(WithCounterRoom("hi", device::kSendCounter), "XXX- hi");
  EXPECT_EQ(WithCounterRoom("hi", device::kSendFrom | device::kSendBody), "hi");
}


}  // namespace
