#pragma once
// The page text rules every engine shares: the text cleaning, the split of a long text into pages that
// end in "...", the counter placeholder "XXX- " of a numbered page and the counter that goes with it.
// Plain functions on values; safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct QueuedPage;

// The five characters a numbered page carries in front until it is sent (then "%i- " with the counter).
inline constexpr std::string_view kCounterPlaceholder = "XXX- ";
// DeviceFeatures bit 1: the device's pages carry its counter.
inline constexpr int32_t kFeatureSendCounter = 1;
// The shortest page length the split works with: a shorter one (0, negative, 1-3) is taken as 4, so that
// every piece carries at least one character of the text before its "...".
inline constexpr int32_t kMinimumSplitLength = 4;

// Every byte below 0x20 or above 0x7F becomes a blank.
std::string BlankControlBytes(std::string_view text);
// BlankControlBytes, then trailing white space removed.
std::string CleanPageText(std::string_view text);
// Only the characters "0" to "9".
std::string KeepDigits(std::string_view text);
// Only "0" to "9", "*" and "#".
std::string KeepDialDigits(std::string_view text);

// The pieces of a split text, in order.
struct SplitText {
  std::vector<std::string> Pieces;
  // True when the maximum pages cut the text: every piece then ends in "..." and none is the last page
  // (no reply choices, no report flag on any of them).
  bool Truncated = false;
};

// Splits `text` (already cleaned as the engine does) into pages of at most `limit` characters: while
// the text is longer than the limit, a piece is its first `cut` characters followed by "...", where
// `cut` is one past the last blank among the first limit-3 characters, or limit-3 when there is none;
// the rest goes on. Once `maxPages` pieces are cut (compared with >=, so 0 or less allows one) the rest
// is dropped. Otherwise the remaining text is the last piece. A limit below 4 is taken as 4.
SplitText SplitPageText(std::string text, int32_t limit, int32_t maxPages);

// The text a queued page goes out with, as SendAlpha builds it: for a numbered page with a counter,
// "%i- " with the counter followed by the text after its placeholder, and the page number receives the
// counter; a numbered page without a counter loses its placeholder; any other page is its text.
std::string PageTextToSend(QueuedPage& page);

// After a page was accepted: status 0, and a numbered page's counter goes up by one (past 999 it
// becomes 1).
void MarkPageSent(QueuedPage& page);
