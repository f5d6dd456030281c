#include "QVNXGateway/log/address_mask.h"

#include <cctype>

#include "common/device/access_entry.h"
#include "common/device/device_address.h"

namespace logtext {

namespace {

bool IsDeviceKind(std::string_view text) { return device::KindOf(text) != device::AddressKind::kNone; }

// A device address in a spelling the reader refuses: a kind letter in either case and "/", after any
// blanks and control bytes (" A/", "a/", "\tn/").
bool IsOtherSpelling(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) <= ' ' || text[at] == '\x7f')) ++at;
  if (at + 1 >= text.size() || text[at + 1] != '/') return false;
  const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
  return kind == 'A' || kind == 'T' || kind == 'N';
}

// The length of a "<type>:" prefix ("PAGE:"), 0 for none: the text up to the first ":" when it holds
// no "/" and the text is no access entry of a protocol or a direct line (whose word it would be).
size_t TypePrefixLength(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(0, colon).find('/') != std::string_view::npos) return 0;
  return device::FormOf(text) == device::EntryForm::kNoProtocol ? colon + 1 : 0;
}

}  // namespace

std::string MaskAddressText(std::string_view text) {
  const size_t prefix = TypePrefixLength(text);
  const std::string_view rest = text.substr(prefix);
  if (IsDeviceKind(text)) return device::MaskDeviceAddress(text);
  if (IsDeviceKind(rest) || IsOtherSpelling(rest) || rest.find(':') != std::string_view::npos) {
    // MaskDeviceAddress masks a text of no kind whole.
    return std::string(text.substr(0, prefix)) + device::MaskDeviceAddress(rest);
  }
  return std::string(text);
}

}  // namespace logtext
