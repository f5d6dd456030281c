/*
 * Describes each protocol's entry in constant tables: one array of field specs a protocol, and one
 * kLayouts row that ties it to the word and the secret and port fields. LayoutOf finds a row by
 * enum value, LayoutOfWord by searching the words. A spec's place in its array is its field number
 * less one, so a reordered array must change together with the header's field constants.
 */
#include "common/device/entry_layout.h"

#include "platform/base/strings.h"

namespace device {

namespace {

// No field has an initial value, so Value gives "" for whatever a TAP entry leaves out.
constexpr EntryFieldSpec kTapFields[] = {
    {"phone number", ""}, {"port settings", ""}, {"password", ""}, {"messages per call", ""}, {"maximum length", ""},
};

// In "SNPP:h::1" the port is empty and Value gives "444", while TLS is read as "1".
constexpr EntryFieldSpec kSnppFields[] = {
    {"host", ""},     {"port", "444"},     {"TLS", "0"},           {"pages per connection", "1"},
    {"user", ""},     {"password", ""},    {"maximum length", "0"},
};

constexpr EntryFieldSpec kWctpFields[] = {
    {"host", ""},          {"port", "80"},           {"path", ""},           {"TLS", "0"},
    {"sender id", wctp_field::kDefaultSenderId}, {"security code", ""}, {"maximum length", "0"},
};

// The separator has to stay last: the last field takes the rest of the entry, so it alone may
// contain ":".
constexpr EntryFieldSpec kDtmfFields[] = {
    {"phone number", ""}, {"pause after dialling", ""}, {"pause after PIN", ""}, {"separator", ""},
};

// The bind values are C-Octet strings of SMPP v3.4 (system id 16, password 9, system type 13 octets, the
// terminating NUL included): a longer value cannot be sent, so the bind could never be made.
constexpr EntryFieldSpec kSmppFields[] = {
    {"host", ""},
    {"port", "2000"},
    {"system id", "", 15, true},
    {"password", "", 8, true},
    {"system type", "", 12, true},
    {"source address", "", 20, false, true},
    {"maximum length", "0"},
};

constexpr EntryFieldSpec kSmtpFields[] = {
    {"address template", ""}, {"maximum length", "0"},
};

// Rows must stand in EntryProtocol order, as LayoutOf uses the enum value as the index: kDtmf is
// 3, the fourth row.
constexpr EntryLayout kLayouts[] = {
    {EntryProtocol::kTap, "TAP", kTapFields, tap_field::kPassword, 0, false},
    {EntryProtocol::kSnpp, "SNPP", kSnppFields, snpp_field::kPassword, snpp_field::kPort, false},
    {EntryProtocol::kWctp, "WCTP", kWctpFields, wctp_field::kSecurityCode, wctp_field::kPort, false},
    {EntryProtocol::kDtmf, "DTMF", kDtmfFields, 0, 0, true},
    {EntryProtocol::kSmpp, "SMPP", kSmppFields, smpp_field::kPassword, smpp_field::kPort, false},
    {EntryProtocol::kSmtp, "SMTP", kSmtpFields, 0, 0, false},
};

}  // namespace

const EntryLayout& LayoutOf(EntryProtocol protocol) { return kLayouts[static_cast<size_t>(protocol)]; }

std::span<const EntryLayout> EntryLayouts() { return kLayouts; }

const EntryLayout* LayoutOfWord(std::string_view word) {
  // Iterates by reference because the address returned must be that of the static row, not of a
  // loop copy.
  for (const EntryLayout& layout : kLayouts)
    if (qvnx::base::EqualsNoCase(word, layout.word)) return &layout;
  return nullptr;
}

}  // namespace device
