#include "common/access_ui/protocol_form.h"

#include <algorithm>

#include "common/device/access_entry.h"
#include "common/device/device_values.h"
#include "common/device/token.h"
#include "platform/base/strings.h"

namespace access_ui {

namespace {

constexpr const char* kLimitLabel = "Limit number of message per connection to";
constexpr const char* kMaxLengthLabel = "Maximum Message Length";
constexpr const char* kSslLabel = "Connect using SSL (Secure Socket Layer)";
constexpr const char* kDefaultMessagesPerConnection = "25";

std::vector<ProtocolSpec> MakeSpecs() {
  using K = FieldKind;
  std::vector<ProtocolSpec> specs(6);
  specs[static_cast<int>(Protocol::kTap)] = {
      Protocol::kTap, "TAP", 148, "TAP Protocol Properties",
      {{1098, "TAP Modem Phone Number", K::kText, "", 0},
       {1140, "Baud Rate", K::kChoice, "300", 0},
       {1074, "Password", K::kSecret, "", 0},
       {1023, kLimitLabel, K::kLimitFlag, "0", 0},
       {1024, "", K::kNumber, kDefaultMessagesPerConnection, 1023},
       {1022, kMaxLengthLabel, K::kMaxLength, "80", 0}},
      {1098, 1140, 1074, 1024, 1022},
      {"300", "1200", "2400", "9600", "14400", "28800"},
      ""};
  specs[static_cast<int>(Protocol::kSnpp)] = {
      Protocol::kSnpp, "SNPP", 147, "SNPP Protocol Properties",
      {{1152, "Domain Name or IP Address of SNPP Server", K::kText, "", 0},
       {1153, "Port", K::kPort, "444", 0},
       {1019, kSslLabel, K::kFlag, "0", 0},
       {1006, kLimitLabel, K::kLimitFlag, "0", 0},
       {1015, "", K::kNumber, kDefaultMessagesPerConnection, 1006},
       {1016, "User ID (if Required)", K::kText, "", 0},
       {1017, "Password (if Required)", K::kSecret, "", 0},
       {1018, kMaxLengthLabel, K::kMaxLength, "230", 0}},
      {1152, 1153, 1019, 1015, 1016, 1017, 1018},
      {},
      ""};
  specs[static_cast<int>(Protocol::kWctp)] = {
      Protocol::kWctp, "WCTP", 164, "WCTP Protocol Properties",
      {{1013, "Domain Name or IP Address of WCTP Server", K::kText, "", 0},
       {1012, "Port", K::kPort, "80", 0},
       {1011, kSslLabel, K::kFlag, "0", 0},
       {1008, "Path", K::kPath, "", 0},
       {1009, "User ID (senderID) if Required", K::kText, "", 0},
       {1010, "Password (securityCode) if Required", K::kSecret, "", 0},
       {1014, kMaxLengthLabel, K::kMaxLength, "230", 0}},
      {1013, 1012, 1008, 1011, 1009, 1010, 1014},
      {},
      ""};
  specs[static_cast<int>(Protocol::kDtmf)] = {
      Protocol::kDtmf, "DTMF", 149, "DTMF Protocol Properties",
      {{1098, "Device Phone Number", K::kText, "", 0},
       {1103, "Pause After Dialing (in Seconds)", K::kText, "8", 0},
       {1107, "Pause After PIN (in Seconds)", K::kText, "2", 0},
       {1108, "Separator", K::kText, "*", 0}},
      {1098, 1103, 1107, 1108},
      {},
      ""};
  specs[static_cast<int>(Protocol::kSmpp)] = {
      Protocol::kSmpp, "SMPP", 165, "SMPP Protocol Properties",
      {{1006, "Domain Name or IP Address of SMPP Server", K::kText, "", 0},
       {1007, "Port", K::kDigits, "", 0},
       {1004, "Username", K::kText, "", 0},
       {1009, "Password", K::kSecret, "", 0},
       {1010, "System Type", K::kText, "", 0},
       {1012, "Source Address", K::kText, "", 0},
       {1037, kMaxLengthLabel, K::kMaxLength, "230", 0}},
      {1006, 1007, 1004, 1009, 1010, 1012, 1037},
      {},
      ""};
  specs[static_cast<int>(Protocol::kSmtp)] = {
      Protocol::kSmtp, "SMTP", 166, "SMTP Protocol Properties",
      {{1017, "Address Template", K::kText, "", 0}, {1029, kMaxLengthLabel, K::kMaxLength, "230", 0}},
      {1017, 1029},
      {},
      "In the address template, \"%p\" marks the place of the device's PIN.  For example, "
      "%p@pager.example.com sends each page to the PIN at the provider's mail domain."};
  return specs;
}

const FieldSpec* FindField(const ProtocolSpec& spec, int id) {
  for (const FieldSpec& f : spec.fields)
    if (f.id == id) return &f;
  return nullptr;
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits only, not empty, and a value that fits a signed 32-bit integer.
bool IsInteger(std::string_view text) {
  if (text.empty() || !AllDigits(text)) return false;
  std::string_view digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  return digits.size() < 10 || (digits.size() == 10 && digits <= "2147483647");
}

bool IsPort(std::string_view text) {
  if (!IsInteger(text)) return false;
  int32_t value = device::ReadDecimal(text);
  return value >= 1 && value <= 65535;
}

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
    case FieldKind::kFlag:
    case FieldKind::kLimitFlag:
      return std::nullopt;
    case FieldKind::kPath:
      if (value.find_first_of(":;") != std::string::npos)
        return FormError{field.id, "The " + what + " cannot contain \":\" or \";\"."};
      return std::nullopt;
    default:
      if (value.find_first_of(":;/") != std::string::npos)
        return FormError{field.id, "The " + what + " cannot contain \":\", \";\" or \"/\"."};
      return std::nullopt;
  }
}

// The text of one entry field built from the form.
std::string EntryField(const ProtocolForm& form, const FieldSpec& field) {
  const std::string& value = form.Value(field.id);
  if (field.enabled_by != 0 && !form.Flag(field.enabled_by)) return "0";  // no limit
  switch (field.kind) {
    case FieldKind::kNumber:
    case FieldKind::kMaxLength:
    case FieldKind::kPort:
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
      if (!text.empty()) form.Set(field.id, std::to_string(device::ReadDecimal(text)));
      return;
    case FieldKind::kFlag:
    case FieldKind::kLimitFlag:
      form.SetFlag(field.id, text == "1");
      return;
    case FieldKind::kPath:
      form.Set(field.id, text.empty() ? "" : "/" + device::DecodeWctpPath(text));
      return;
    default:
      form.Set(field.id, text);
  }
}

ProtocolForm ParseDtmf(std::string_view entry) {
  ProtocolForm form = DefaultForm(Protocol::kDtmf);
  device::DtmfEntryFields fields{form.Value(1098), form.Value(1103), form.Value(1107), form.Value(1108)};
  device::ParseDtmfEntry(entry, fields);
  form.Set(1098, fields.PhoneNumber);
  form.Set(1103, fields.PauseAfterDial);
  form.Set(1107, fields.PauseAfterPin);
  form.Set(1108, fields.Separator);
  return form;
}

}  // namespace

const ProtocolSpec& SpecOf(Protocol protocol) {
  static const std::vector<ProtocolSpec> specs = MakeSpecs();
  return specs.at(static_cast<size_t>(protocol));
}

const std::vector<ProtocolChoice>& ProtocolChoices() {
  static const std::vector<ProtocolChoice> choices = {
      {Protocol::kTap, 1154, "TAP (Analog Modem)"},  {Protocol::kSnpp, 1155, "SNPP (Internet)"},
      {Protocol::kWctp, 1156, "WCTP (Internet)"},    {Protocol::kDtmf, 1157, "DTMF (Touch-Tone)"},
      {Protocol::kSmpp, 1158, "SMPP (Internet)"},    {Protocol::kSmtp, 1159, "SMTP (Internet)"},
  };
  return choices;
}

ProtocolSelection OpenProtocolSelection(int provider_kind) {
  if (provider_kind == 0) return {Protocol::kDtmf, true};
  return {Protocol::kTap, false};
}

const std::string& ProtocolForm::Value(int id) const {
  static const std::string empty;
  auto it = values.find(id);
  return it == values.end() ? empty : it->second;
}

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
  if (entry.size() <= 5) return std::nullopt;
  for (const ProtocolChoice& choice : ProtocolChoices()) {
    const std::string prefix = SpecOf(choice.protocol).word + ":";
    if (entry.substr(0, prefix.size()) == prefix) return choice.protocol;
  }
  return std::nullopt;
}

std::optional<FormError> ValidateForm(const ProtocolForm& form) {
  for (const FieldSpec& field : SpecOf(form.protocol).fields) {
    if (auto error = CheckField(field, form.Value(field.id))) return error;
  }
  return std::nullopt;
}

std::string BuildAccessEntry(const ProtocolForm& form) {
  const ProtocolSpec& spec = SpecOf(form.protocol);
  std::string entry = spec.word;
  for (int id : spec.entry_order) entry += ":" + EntryField(form, *FindField(spec, id));
  return entry;
}

ProtocolForm ParseAccessEntry(Protocol protocol, std::string_view entry, int32_t provider_max_length) {
  if (protocol == Protocol::kDtmf) return ParseDtmf(entry);
  const ProtocolSpec& spec = SpecOf(protocol);
  ProtocolForm form = DefaultForm(protocol);
  for (const FieldSpec& field : spec.fields) {
    if (field.kind == FieldKind::kMaxLength) form.Set(field.id, std::to_string(provider_max_length));
  }
  int32_t pos = 0;
  std::string token;
  device::GetNextToken(entry, ":", pos, token);
  if (!qvnx::base::EqualsNoCase(token, spec.word)) return form;
  for (int id : spec.entry_order) {
    device::GetNextToken(entry, ":", pos, token);
    TakeEntryField(form, *FindField(spec, id), token);
  }
  return form;
}

std::string DisplayAccessEntry(std::string_view entry) {
  return device::AccessEntryAsTyped(device::MaskAccessEntry(entry));
}

}  // namespace access_ui
