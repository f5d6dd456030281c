/*
 * Masks access entries and device addresses by splitting the text at its separators, clearing the
 * secret pieces and joining the rest again. An address is cut at "/", its access list at ";" and
 * each entry at ":", where the protocol word picks the field to clear. No state is kept between
 * calls.
 */
#include "QVNXGateway/log/entry_mask.h"

#include <vector>

#include "platform/base/strings.h"

namespace logtext {

namespace {

// Zero can mean "no secret field" because index 0 of a split entry is the protocol word itself.
int SecretField(std::string_view protocol) {
  struct Secret {
    const char* protocol;
    int field;
  } static const kSecrets[] = {{"TAP", 3}, {"SNPP", 6}, {"WCTP", 6}, {"SMPP", 4}};
  for (const Secret& s : kSecrets)
    if (qvnx::base::EqualsNoCase(protocol, s.protocol)) return s.field;
  return 0;
}

std::string Join(const std::vector<std::string>& pieces, char sep) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += sep;
    out += pieces[i];
  }
  return out;
}

std::string MaskAccessListForLog(std::string_view list) {
  std::string copy(list);
  for (char& c : copy)
    if (c == '|') c = ':';
  std::vector<std::string> entries = qvnx::base::Split(copy, ';');
  for (std::string& e : entries) e = MaskEntryForLog(e);
  return Join(entries, ';');
}

bool IsDeviceKind(std::string_view text) {
  std::string_view kind = text.substr(0, 2);
  return kind == "A/" || kind == "T/" || kind == "N/";
}

}  // namespace

std::string MaskEntryForLog(std::string_view entry) {
  std::vector<std::string> fields = qvnx::base::Split(entry, ':');
  size_t secret = static_cast<size_t>(SecretField(fields[0]));
  // An entry too short to reach its secret field is returned as it came: "SMPP:h:1:usr" has four
  // fields, so index 4 does not exist.
  if (secret == 0 || secret >= fields.size()) return std::string(entry);
  fields[secret].clear();
  return Join(fields, ':');
}

std::string MaskDeviceAddressForLog(std::string_view address) {
  bool known = IsDeviceKind(address);
  bool alpha = known && address[0] != 'N';
  std::vector<std::string> pieces = qvnx::base::Split(known ? address.substr(2) : address, '/');
  for (size_t i = 0; i < pieces.size(); ++i) {
    // With the kind cut off, "A/SMPP:h:1:usr:PW::/123//APW/80" splits into the access list, "123",
    // "", "APW" and "80", so index 3 is the password.
    if (!known || i == 0) pieces[i] = MaskAccessListForLog(pieces[i]);
    else if (alpha && i == 3) pieces[i].clear();
  }
  return (known ? std::string(address.substr(0, 2)) : std::string()) + Join(pieces, '/');
}

std::string MaskAddressText(std::string_view text) {
  if (IsDeviceKind(text)) return MaskDeviceAddressForLog(text);
  size_t colon = text.find(':');
  if (colon != std::string_view::npos && IsDeviceKind(text.substr(colon + 1)))
    return std::string(text.substr(0, colon + 1)) + MaskDeviceAddressForLog(text.substr(colon + 1));
  return std::string(text);
}

}  // namespace logtext
