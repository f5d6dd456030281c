/*
 * Picks the id and the stat value out of a receipt by searching its text, and judges delivery from
 * that same stat value.
 */
#include "QVNXGateway/smpp/smpp_receipt.h"

#include <algorithm>
#include <cctype>

#include "platform/base/strings.h"

namespace {

constexpr size_t kIdStart = 3;  // after "id:"
constexpr size_t kShortIdLength = 8;

size_t FindNoCase(std::string_view text, std::string_view word) {
  auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
  return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

}  // namespace

std::string ReceiptId(std::string_view text) {
  // Without this check substr would throw on a text shorter than 3 characters.
  if (text.size() <= kIdStart) return {};
  const size_t sub = text.find(" sub:");
  // In "id:5a000001 sub:001" the blank before "sub:" is at 11, so 8 characters are taken.
  if (sub != std::string_view::npos && sub > kIdStart) return std::string(text.substr(kIdStart, sub - kIdStart));
  return std::string(text.substr(kIdStart, kShortIdLength));
}

std::string ReceiptStat(std::string_view text) {
  const size_t at = FindNoCase(text, "stat:");
  if (at == std::string_view::npos) return {};
  std::string_view rest = text.substr(at + 5);
  // When no blank follows, find gives npos and the rest of the text is the value.
  return std::string(rest.substr(0, rest.find(' ')));
}

bool ReceiptSaysDelivered(std::string_view text) {
  if (FindNoCase(text, "stat:") == std::string_view::npos) return true;
  return qvnx::base::EqualsNoCase(ReceiptStat(text), "DELIVRD");
}
