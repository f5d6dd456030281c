/*
 * Splits a long text into pages, or only counts them. Both public functions run the same
 * WalkPieces loop and differ in the callback they hand it, so a count always matches the pages a
 * split with the same arguments makes. The counter room is not added here: a caller passes the
 * text through WithCounterRoom first.
 */
#include "QVNXGateway/flow/page_split.h"

#include <algorithm>

#include "common/device/device_values.h"

namespace {

constexpr std::string_view kMoreMark = "...";

// The one walk of the split: `piece` gets each piece's text before its "..." (`more` true) and the last
// piece (`more` false) unless the maximum pages cut the text; true when they did.
template <typename OnPiece>
bool WalkPieces(std::string_view text, int32_t limit, int32_t maxPages, ShortLimit shortLimit, OnPiece piece) {
  const int64_t length = shortLimit == ShortLimit::kRaised ? std::max(limit, kMinimumSplitLength) : limit;
  // Computed in 64 bits, since a kept limit near the lowest int32_t would overflow when 3 is
  // subtracted. Limit 80 gives a window of 77.
  const int64_t window = length - static_cast<int64_t>(kMoreMark.size());
  int64_t pieces = 0;
  while (static_cast<int64_t>(text.size()) > length) {
    size_t cut = 0;
    if (window > 0) {
      std::string_view head = text.substr(0, static_cast<size_t>(window));
      size_t blank = head.rfind(' ');
      cut = blank == std::string_view::npos ? head.size() : blank + 1;
    }
    piece(text.substr(0, cut), true);
    text.remove_prefix(cut);
    // The cut is shorter than the limit, so text always remains here and is dropped.
    if (++pieces >= static_cast<int64_t>(maxPages)) return true;
  }
  piece(text, false);
  return false;
}

}  // namespace

SplitText SplitPageText(std::string_view text, int32_t limit, int32_t maxPages, ShortLimit shortLimit) {
  SplitText out;
  out.Truncated = WalkPieces(text, limit, maxPages, shortLimit, [&](std::string_view head, bool more) {
    out.Pieces.push_back(more ? std::string(head) + std::string(kMoreMark) : std::string(head));
  });
  return out;
}

int32_t CountPagePieces(std::string_view text, int32_t limit, int32_t maxPages, ShortLimit shortLimit) {
  int32_t count = 0;
  WalkPieces(text, limit, maxPages, shortLimit, [&](std::string_view, bool) { ++count; });
  return count;
}

bool SendsCounter(int32_t features) { return (features & device::kSendCounter) != 0; }

std::string WithCounterRoom(std::string_view text, int32_t features) {
  return SendsCounter(features) ? std::string(kCounterPlaceholder) + std::string(text) : std::string(text);
}
