/*
 * Cleans text for the engines and puts the counter into numbered pages. PageTextToSend and
 * MarkPageSent belong on either side of a send: the first writes the current counter into the
 * text, the second moves it on only for an accepted page, so a refused page's number is used
 * again.
 */
#include "QVNXGateway/engine/page_text.h"

#include <algorithm>
#include <cstdio>

#include "QVNXGateway/engine/queued_page.h"

namespace {

bool IsTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::string BlankControlBytes(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Each byte gives one blank, so the length stays: a two-byte UTF-8 letter becomes two blanks.
    // 0x7F itself is kept.
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b > 0x7F) c = ' ';
  }
  return out;
}

std::string CleanPageText(std::string_view text) {
  std::string out = BlankControlBytes(text);
  while (!out.empty() && IsTrailingSpace(out.back())) out.pop_back();
  return out;
}

std::string KeepDigits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out.push_back(c);
  }
  return out;
}

std::string KeepDialDigits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == '*' || c == '#') out.push_back(c);
  }
  return out;
}

std::string PageTextToSend(QueuedPage& page) {
  if (!page.Numbered) return page.Text;
  // substr throws when its start lies past the end, so a text shorter than the placeholder gives
  // an empty rest.
  std::string rest = page.Text.size() >= kCounterPlaceholder.size() ? page.Text.substr(kCounterPlaceholder.size())
                                                                    : std::string();
  if (page.Counter == nullptr) return rest;
  if (page.PageCount != nullptr) *page.PageCount = *page.Counter;
  // The longest 32-bit value takes 11 characters; with "- " and the closing zero that makes 14.
  char number[16];
  std::snprintf(number, sizeof(number), "%i- ", static_cast<int>(*page.Counter));
  return number + rest;
}

void MarkPageSent(QueuedPage& page) {
  if (page.Status != nullptr) page.Status->store(kPageSent);
  if (page.Numbered && page.Counter != nullptr) {
    *page.Counter += 1;
    // 999 is followed by 1, never 0, which keeps the number within the three places of "XXX- ".
    if (*page.Counter > 999) *page.Counter = 1;
  }
}
