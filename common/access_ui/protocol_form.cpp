/*
 * Describes the six protocol dialogs as tables and converts between a dialog's form and the text
 * of an access entry. Checking, building and parsing walk the same FieldSpec rows, so the link
 * between a control and the entry field it edits is stated once, in MakeSpecs. On OK, ValidateForm
 * has to pass before BuildAccessEntry runs, since building reads the numbers without checking them
 * again. For editing, EditableProtocolOf picks the dialog and ParseAccessEntry fills a form in
 * layers: dialog defaults, the provider's maximum length, then the entry itself.
 */
#include "common/access_ui/protocol_form.h"

#include <algorithm>

#include "common/device/access_entry.h"
#include "common/device/device_values.h"
#include "common/device/entry_fields.h"

namespace access_ui {

namespace {

constexpr const char* kLimitLabel = "Limit number of message per connection to";
constexpr const char* kMaxLengthLabel = "Maximum Message Length";
constexpr const char* kSslLabel = "Connect using SSL (Secure Socket Layer)";
// Kept as text because it goes straight into a form. TakeEntryField also puts it back when an
// entry has no limit, so checking the box later offers 25 and not 0.
constexpr const char* kDefaultMessagesPerConnection = "25";

// Each row gives control id, entry field, label, kind, default and the id of the check box that
// enables it. Control ids are unique only within one dialog: 1006 is the limit box of SNPP but the
// host of SMPP, so form values cannot be carried from one protocol to another.
std::vector<ProtocolSpec> MakeSpecs() {
  using K = FieldKind;
  namespace tap = device::tap_field;
  namespace snpp = device::snpp_field;
  namespace wctp = device::wctp_field;
  namespace dtmf = device::dtmf_field;
  namespace smpp = device::smpp_field;
  namespace smtp = device::smtp_field;
  // The slots are filled by Protocol value without a bounds check, so a new protocol needs a
  // larger size here as well as its own block.
  std::vector<ProtocolSpec> specs(6);
  // The limit box 1023 has entry field 0 because the entry has no flag for it. Its state lives in
  // the count of 1024, where 0 means that the limit is off.
  specs[static_cast<int>(Protocol::kTap)] = {
      Protocol::kTap, 148, "TAP Protocol Properties",
      {{1098, tap::kNumber, "TAP Modem Phone Number", K::kText, "", 0},
       {1140, tap::kPortSettings, "Baud Rate", K::kChoice, "300", 0},
       {1074, tap::kPassword, "Password", K::kSecret, "", 0},
       {1023, 0, kLimitLabel, K::kLimitFlag, "0", 0},
       {1024, tap::kMessagesPerCall, "", K::kNumber, kDefaultMessagesPerConnection, 1023},
       {1022, tap::kMaxLength, kMaxLengthLabel, K::kMaxLength, "80", 0}},
      {"300", "1200", "2400", "9600", "14400", "28800"},
      ""};
  specs[static_cast<int>(Protocol::kSnpp)] = {
      Protocol::kSnpp, 147, "SNPP Protocol Properties",
      {{1152, snpp::kHost, "Domain Name or IP Address of SNPP Server", K::kText, "", 0},
       {1153, snpp::kPort, "Port", K::kPort, "444", 0},
       {1019, snpp::kTls, kSslLabel, K::kFlag, "0", 0},
       {1006, 0, kLimitLabel, K::kLimitFlag, "0", 0},
       {1015, snpp::kPagesPerConnection, "", K::kNumber, kDefaultMessagesPerConnection, 1006},
       {1016, snpp::kUser, "User ID (if Required)", K::kText, "", 0},
       {1017, snpp::kPassword, "Password (if Required)", K::kSecret, "", 0},
       {1018, snpp::kMaxLength, kMaxLengthLabel, K::kMaxLength, "230", 0}},
      {},
      ""};
  // Rows follow the order on screen, not the order in the entry: SSL comes before the path here,
  // while the entry text holds the path first, as in WCTP:h:80:a(47)b:1:id:c:230. The entry field
  // number in each row does the mapping.
  specs[static_cast<int>(Protocol::kWctp)] = {
      Protocol::kWctp, 164, "WCTP Protocol Properties",
      {{1013, wctp::kHost, "Domain Name or IP Address of WCTP Server", K::kText, "", 0},
       {1012, wctp::kPort, "Port", K::kPort, "80", 0},
       {1011, wctp::kTls, kSslLabel, K::kFlag, "0", 0},
       {1008, wctp::kPath, "Path", K::kPath, "", 0},
       {1009, wctp::kSenderId, "User ID (senderID) if Required", K::kText, "", 0},
       {1010, wctp::kSecurityCode, "Password (securityCode) if Required", K::kSecret, "", 0},
       {1014, wctp::kMaxLength, kMaxLengthLabel, K::kMaxLength, "230", 0}},
      {},
      ""};
  specs[static_cast<int>(Protocol::kDtmf)] = {
      Protocol::kDtmf, 149, "DTMF Protocol Properties",
      {{1098, dtmf::kNumber, "Device Phone Number", K::kText, "", 0},
       {1103, dtmf::kPauseAfterDial, "Pause After Dialing (in Seconds)", K::kText, "8", 0},
       {1107, dtmf::kPauseAfterPin, "Pause After PIN (in Seconds)", K::kText, "2", 0},
       {1108, dtmf::kSeparator, "Separator", K::kText, "*", 0}},
      {},
      ""};
  // The port is kDigits and not kPort so that it may stay empty and is written exactly as typed,
  // without being turned into a number.
  specs[static_cast<int>(Protocol::kSmpp)] = {
      Protocol::kSmpp, 165, "SMPP Protocol Properties",
      {{1006, smpp::kHost, "Domain Name or IP Address of SMPP Server", K::kText, "", 0},
       {1007, smpp::kPort, "Port", K::kDigits, "", 0},
       {1004, smpp::kSystemId, "Username", K::kText, "", 0},
       {1009, smpp::kPassword, "Password", K::kSecret, "", 0},
       {1010, smpp::kSystemType, "System Type", K::kText, "", 0},
       {1012, smpp::kSource, "Source Address", K::kText, "", 0},
       {1037, smpp::kMaxLength, kMaxLengthLabel, K::kMaxLength, "230", 0}},
      {},
      ""};
  specs[static_cast<int>(Protocol::kSmtp)] = {
      Protocol::kSmtp, 166, "SMTP Protocol Properties",
      {{1017, smtp::kAddressTemplate, "Address Template", K::kText, "", 0},
       {1029, smtp::kMaxLength, kMaxLengthLabel, K::kMaxLength, "230", 0}},
      {},
      "In the address template, \"%p\" marks the place of the device's PIN.  For example, "
      "%p@pager.example.com sends each page to the PIN at the provider's mail domain."};
  return specs;
}

// True for an empty text too, which is why IsInteger tests for that first.
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, not empty, and a value that fits a signed 32-bit integer.
bool IsInteger(std::string_view text) {
  if (text.empty() || !AllDigits(text)) return false;
  // Leading zeros must not count towards the length. For "000" the search finds nothing, and the
  // min turns npos into the text's size, so substr gives an empty view instead of throwing.
  std::string_view digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  // Compares as text so that nothing can overflow: with ten digits on both sides, text order
  // equals number order. "2147483647" passes, "2147483648" fails, and "007" has become "7" and
  // passes by its length.
  return digits.size() < 10 || (digits.size() == 10 && digits <= "2147483647");
}

// The IsInteger check comes first so that ReadDecimal only gets digits whose value fits. "65536"
// passes that check and is then refused by the range.
bool IsPort(std::string_view text) {
  if (!IsInteger(text)) return false;
  int32_t value = device::ReadDecimal(text);
  return value >= 1 && value <= 65535;
}

// Looks at the value alone, not at whether the field is enabled, so a count of "1a" is refused
// even while its limit box is off.
std::optional<FormError> CheckField(const FieldSpec& field, const std::string& value) {
  const std::string what = field.label.empty() ? "number of messages per connection" : field.label;
  switch (field.kind) {
    case FieldKind::kNumber:
    case FieldKind::kMaxLength:
      if (!IsInteger(value)) return FormError{field.id, "Please enter an integer."};
      return std::nullopt;
    case FieldKind::kPort:
      if (!IsPort(value)) return FormError{field.id, "Please enter an integer between 1 and 65535."};
      return std::nullopt;
    case FieldKind::kDigits:
      if (!value.empty() && !IsPort(value)) return FormError{field.id, "Please enter an integer between 1 and 65535."};
      return std::nullopt;
    // Nothing to refuse here, since EntryField writes anything other than "1" as "0".
    case FieldKind::kFlag:
    case FieldKind::kLimitFlag:
      return std::nullopt;
    // A slash is fine in a path because EncodeWctpPath removes it from the stored text, as in
    // "/a/b" to "a(47)b". The other two characters would still split the entry or the list.
    case FieldKind::kPath:
      if (value.find_first_of(":;") != std::string::npos)
        return FormError{field.id, "The " + what + " cannot contain \":\" or \";\"."};
      return std::nullopt;
    // Covers kText, kSecret and kChoice, which EntryField copies into the entry unchanged, so a
    // separator in them would shift the fields behind it.
    default:
      if (value.find_first_of(":;/") != std::string::npos)
        return FormError{field.id, "The " + what + " cannot contain \":\", \";\" or \"/\"."};
      return std::nullopt;
  }
}

// The text of one entry field built from the form.
std::string EntryField(const ProtocolForm& form, const FieldSpec& field) {
  const std::string& value = form.Value(field.id);
  // Has to come before the switch: the count keeps its typed value while the box is off, and the
  // kNumber case would write that value as a limit.
  if (field.enabled_by != 0 && !form.Flag(field.enabled_by)) return "0";  // no limit
  switch (field.kind) {
    case FieldKind::kNumber:
    case FieldKind::kMaxLength:
    case FieldKind::kPort:
      // Going through the number drops leading zeros, so a port typed as "0444" is stored as
      // "444".
      return std::to_string(device::ReadDecimal(value));
    case FieldKind::kFlag:
    case FieldKind::kLimitFlag:
      return value == "1" ? "1" : "0";
    case FieldKind::kPath:
      return device::EncodeWctpPath(value);
    default:
      return value;
  }
}

// Stores one entry field into the form, by the rules of its kind.
void TakeEntryField(ProtocolForm& form, const FieldSpec& field, const std::string& text) {
  // One entry field drives two controls here. A count of 10 checks the box and shows "10"; a count
  // of 0 or an empty field clears the box and shows "25".
  if (field.enabled_by != 0) {
    int32_t count = text.empty() ? 0 : device::ReadDecimal(text);
    form.SetFlag(field.enabled_by, count != 0);
    form.Set(field.id, count != 0 ? std::to_string(count) : kDefaultMessagesPerConnection);
    return;
  }
  switch (field.kind) {
    case FieldKind::kNumber:
    case FieldKind::kMaxLength:
    case FieldKind::kPort:
      // An empty field leaves what the form already holds, which is the default port or the
      // provider's maximum length set by ParseAccessEntry.
      if (!text.empty()) form.Set(field.id, std::to_string(device::ReadDecimal(text)));
      return;
    case FieldKind::kFlag:
    case FieldKind::kLimitFlag:
      form.SetFlag(field.id, text == "1");
      return;
    case FieldKind::kPath:
      // The entry stores the path without its first slash, so "a(47)b" becomes "/a/b". An empty
      // path stays empty, as a lone "/" would be a change the user did not make.
      form.Set(field.id, text.empty() ? "" : "/" + device::DecodeWctpPath(text));
      return;
    default:
      form.Set(field.id, text);
  }
}

}  // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. A value outside the table throws from at().
const ProtocolSpec& SpecOf(Protocol protocol) {
  static const std::vector<ProtocolSpec> specs = MakeSpecs();
  return specs.at(static_cast<size_t>(protocol));
}

// EditableProtocolOf walks this list as well, so an entry can be edited only if its protocol is
// listed here.
const std::vector<ProtocolChoice>& ProtocolChoices() {
  static const std::vector<ProtocolChoice> choices = {
      {Protocol::kTap, 1154, "TAP (Analog Modem)"},  {Protocol::kSnpp, 1155, "SNPP (Internet)"},
      {Protocol::kWctp, 1156, "WCTP (Internet)"},    {Protocol::kDtmf, 1157, "DTMF (Touch-Tone)"},
      {Protocol::kSmpp, 1158, "SMPP (Internet)"},    {Protocol::kSmtp, 1159, "SMTP (Internet)"},
  };
  return choices;
}

// Only 0 counts as numeric; any other kind opens as alphanumeric.
ProtocolSelection OpenProtocolSelection(int provider_kind) {
  if (provider_kind == 0) return {Protocol::kDtmf, true};
  return {Protocol::kTap, false};
}

// Returns a reference even for an id that is not set, hence the static empty string. A missing
// flag therefore reads as off, and a missing number fails ValidateForm.
const std::string& ProtocolForm::Value(int id) const {
  static const std::string empty;
  auto it = values.find(id);
  return it == values.end() ? empty : it->second;
}

// Sets a value for each field of the dialog, so two forms of one protocol hold the same ids and
// can be compared with ==.
ProtocolForm DefaultForm(Protocol protocol) {
  ProtocolForm form;
  form.protocol = protocol;
  for (const FieldSpec& field : SpecOf(protocol).fields) form.Set(field.id, field.initial);
  return form;
}

bool FieldEnabled(const ProtocolForm& form, const FieldSpec& field) {
  return field.enabled_by == 0 || form.Flag(field.enabled_by);
}

std::optional<Protocol> EditableProtocolOf(std::string_view entry) {
  // The limit is on the whole text, not on what follows the colon: "TAP:5" has five characters and
  // is refused, "TAP:55" is accepted.
  if (entry.size() <= 5) return std::nullopt;
  for (const ProtocolChoice& choice : ProtocolChoices()) {
    // The colon is tested apart from the word, so a longer word that merely begins with "TAP" does
    // not match.
    const std::string_view word = device::LayoutOf(choice.protocol).word;
    if (entry.starts_with(word) && entry.substr(word.size()).starts_with(':')) return choice.protocol;
  }
  return std::nullopt;
}

// A value longer than the protocol allows for its entry field (SMPP's bind values) could never be used.
std::optional<FormError> CheckLength(Protocol protocol, const FieldSpec& field, const std::string& value) {
  // The limit check box has no entry field, so there is no length to look up for it.
  if (field.entry_field == 0) return std::nullopt;
  const device::EntryFieldSpec& spec = device::LayoutOf(protocol).Field(field.entry_field);
  // The limit applies to each part of a value divided by "~", not to its total length: an SMPP
  // password "12345678~12345678" fits the limit of 8, "tx~123456789" does not.
  if (device::ValueFits(spec, value)) return std::nullopt;
  return FormError{field.id, "The " + field.label + " cannot be longer than " + std::to_string(spec.max_value) +
                                 " characters."};
}

// Stops at the first failure in dialog order, with the kind's rule tested before the length, so
// the user is sent back to one field at a time.
std::optional<FormError> ValidateForm(const ProtocolForm& form) {
  for (const FieldSpec& field : SpecOf(form.protocol).fields) {
    if (auto error = CheckField(field, form.Value(field.id))) return error;
    if (auto error = CheckLength(form.protocol, field, form.Value(field.id))) return error;
  }
  return std::nullopt;
}

std::string BuildAccessEntry(const ProtocolForm& form) {
  const device::EntryLayout& layout = device::LayoutOf(form.protocol);
  // One slot for each field of the layout, empty until a dialog field fills it. Entry fields count
  // from 1, hence the -1 below; an SMPP form with only a host gives "SMPP:smsc::::::230".
  std::vector<std::string> fields(layout.fields.size());
  for (const FieldSpec& field : SpecOf(form.protocol).fields) {
    if (field.entry_field != 0) fields[field.entry_field - 1] = EntryField(form, field);
  }
  return device::BuildEntry(layout.word, fields);
}

ProtocolForm ParseAccessEntry(Protocol protocol, std::string_view entry, int32_t provider_max_length) {
  ProtocolForm form = DefaultForm(protocol);
  // Must run before the entry is read, so that the entry's own length can replace this one. With a
  // provider value of 120, "TAP:555:300::0" ends at 120 and "TAP:555:2400:pw:10:80" at 80.
  for (const FieldSpec& field : SpecOf(protocol).fields) {
    if (field.kind == FieldKind::kMaxLength) form.Set(field.id, std::to_string(provider_max_length));
  }
  const std::optional<device::EntryFields> fields = device::ReadEntry(protocol, entry);
  // An entry of another protocol still gives a usable form, with the defaults and the provider's
  // maximum length.
  if (!fields) return form;
  for (const FieldSpec& field : SpecOf(protocol).fields) {
    // The fields a DTMF entry does not reach keep the dialog's defaults; elsewhere a missing field is empty.
    if (field.entry_field == 0 || (fields->Layout().rest_in_last && !fields->Has(field.entry_field))) continue;
    TakeEntryField(form, field, fields->Text(field.entry_field));
  }
  return form;
}

// For showing only: the secret is gone and the path is decoded, so the result must not be stored
// or parsed back into a form.
std::string DisplayAccessEntry(std::string_view entry) {
  return device::AccessEntryAsTyped(device::MaskAccessEntry(entry));
}

}  // namespace access_ui
