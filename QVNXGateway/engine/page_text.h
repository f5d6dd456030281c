#pragma once
// The page text rules every engine shares: the text cleaning and the counter of a numbered page (the
// split into pages and the counter placeholder are the call list's, flow/page_split.h).
// Plain functions on values; safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QVNXGateway/flow/page_split.h"

struct QueuedPage;

// Every byte below 0x20 or above 0x7F becomes a blank.
std::string BlankControlBytes(std::string_view text);
// BlankControlBytes, then trailing white space removed.
std::string CleanPageText(std::string_view text);
// Only the characters "0" to "9".
std::string KeepDigits(std::string_view text);
// Only "0" to "9", "*" and "#".
std::string KeepDialDigits(std::string_view text);

// The text a queued page goes out with, as SendAlpha builds it: for a numbered page with a counter,
// "%i- " with the counter followed by the text after its placeholder, and the page number receives the
// counter; a numbered page without a counter loses its placeholder; any other page is its text.
std::string PageTextToSend(QueuedPage& page);

// After a page was accepted: status 0, and a numbered page's counter goes up by one (past 999 it
// becomes 1).
void MarkPageSent(QueuedPage& page);
