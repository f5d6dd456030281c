#pragma once
// The split of a long text into pages that end in "...", and the counter room of a numbered text: the
// one rule the call list counts pages with and the engines queue pages with. Plain functions on
// values; safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The five characters a numbered page carries in front until it is sent (then "%i- " with the counter).
inline constexpr std::string_view kCounterPlaceholder = "XXX- ";
// The shortest page length the engines split with: a shorter one (0, negative, 1-3) is taken as 4, so
// that every piece carries at least one character of the text before its "...".
inline constexpr int32_t kMinimumSplitLength = 4;

// What a limit below kMinimumSplitLength does. The engines raise it to the minimum. The call list's page
// count keeps it: a piece then takes no text, so the count runs up to the maximum pages and a device
// that allows less than four characters per page fills its call at once.
enum class ShortLimit { kRaised, kKept };

// The pieces of a split text, in order.
struct SplitText {
  std::vector<std::string> Pieces;
  // True when the maximum pages cut the text: every piece then ends in "..." and none is the last page
  // (no reply choices, no report flag on any of them).
  bool Truncated = false;
};

// Splits `text` into pages of at most `limit` characters: while the text is longer than the limit, a
// piece is its first `cut` characters followed by "...", where `cut` is one past the last blank among
// the first limit-3 characters, or limit-3 when there is none (none at all when that is 0 or less); the
// rest goes on. Once `maxPages` pieces are cut (compared with >=, so 0 or less allows one) the rest is
// dropped. Otherwise the remaining text is the last piece.
SplitText SplitPageText(std::string_view text, int32_t limit, int32_t maxPages,
                        ShortLimit shortLimit = ShortLimit::kRaised);
// The number of pieces SplitPageText makes of the text, without making them.
int32_t CountPagePieces(std::string_view text, int32_t limit, int32_t maxPages, ShortLimit shortLimit);

// The text of a page for a device whose features carry the send-counter bit (device::kSendCounter):
// the counter placeholder in front; any other device's text as it is.
std::string WithCounterRoom(std::string_view text, int32_t features);
// Whether `features` carry the send-counter bit.
bool SendsCounter(int32_t features);
