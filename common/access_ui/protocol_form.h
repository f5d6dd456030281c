#pragma once
// The protocol dialogs of an access method, without widgets: each protocol's fields (control id, the
// entry field it edits, label, kind, default), the AccessEntry text the dialog builds from them, the
// split of an existing entry back into the fields for editing, and the checks made when OK is pressed.
// The entry's fields themselves are declared once, in common/device/entry_layout.h.
//
// A form holds every field as text keyed by its control id (flags "1" or "0"); the Qt dialogs
// (widgets/) and the tests fill and read it. The provider dialog and the device page both use it.
// Plain functions on values; safe on any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/device/entry_layout.h"

namespace access_ui {

// The protocols, numbered as the protocol selection returns them.
using Protocol = device::EntryProtocol;

enum class FieldKind {
  kText,       // taken as typed
  kSecret,     // a password or security code: shown masked, never displayed in clear
  kChoice,     // editable drop-down list (any typed text is taken)
  kPath,       // WCTP path: "/" allowed, stored in the entry's encoded form
  kNumber,     // decimal integer, digits only
  kMaxLength,  // decimal integer: the entry's maximum message length
  kPort,       // decimal integer from 1 to 65535
  kDigits,     // digits only, may be empty (the SMPP port, kept as text)
  kFlag,       // check box
  kLimitFlag,  // check box that enables the messages-per-connection field
};

struct FieldSpec {
  int id = 0;
  size_t entry_field = 0;     // the entry field it edits (device::tap_field::kNumber, ...); 0: none
  std::string label;
  FieldKind kind = FieldKind::kText;
  std::string initial;        // the dialog's default
  int enabled_by = 0;         // the limit check box that enables this field (0: always enabled)
};

struct ProtocolSpec {
  Protocol protocol = Protocol::kTap;
  int template_id = 0;
  std::string caption;               // "TAP Protocol Properties"
  std::vector<FieldSpec> fields;     // in the order the dialog shows them
  std::vector<std::string> choices;  // the drop-down list's items (TAP baud rates)
  std::string note;                  // a static text under the fields ("" for none)
};

// The description of a protocol's dialog (its fields and checks); every Protocol value has one.
const ProtocolSpec& SpecOf(Protocol protocol);

// The labels of the protocol selection, indexed by Protocol value, and its texts.
inline constexpr int kSelectProtocolTemplate = 151;
inline constexpr const char* kSelectProtocolCaption = "Protocol Selection";
inline constexpr const char* kSelectProtocolText =
    "Please select the protocol used by the access method you wish to add.";
struct ProtocolChoice {
  Protocol protocol;
  int radio_id;
  const char* label;
};
const std::vector<ProtocolChoice>& ProtocolChoices();

// How the selection opens for a provider kind (0 numeric, 1 alphanumeric): a numeric provider starts on
// DTMF with every protocol available; an alphanumeric one starts on TAP with DTMF unavailable.
struct ProtocolSelection {
  Protocol initial = Protocol::kTap;
  bool dtmf_available = true;
};
ProtocolSelection OpenProtocolSelection(int provider_kind);

// The fields of one access method being edited.
struct ProtocolForm {
  Protocol protocol = Protocol::kTap;
  std::map<int, std::string> values;

  const std::string& Value(int id) const;
  void Set(int id, std::string value) { values[id] = std::move(value); }
  bool Flag(int id) const { return Value(id) == "1"; }
  void SetFlag(int id, bool on) { values[id] = on ? "1" : "0"; }
  bool operator==(const ProtocolForm&) const = default;
};

// The dialog's defaults.
ProtocolForm DefaultForm(Protocol protocol);

// Whether a field is enabled: the messages-per-connection field exactly while its limit box is checked.
bool FieldEnabled(const ProtocolForm& form, const FieldSpec& field);

// The protocol whose dialog edits an entry: its beginning compared case-sensitively with "TAP:",
// "SNPP:", "WCTP:", "SMPP:", "SMTP:", "DTMF:"; none for an entry of 5 characters or fewer or another
// beginning.
std::optional<Protocol> EditableProtocolOf(std::string_view entry);

// A form's failure found when OK is pressed: the field to go back to and the message to show.
struct FormError {
  int id = 0;
  std::string message;
};

// The checks of OK: numbers must be decimal integers (digits only), ports from 1 to 65535 (an empty
// SMPP port is allowed), and no text field may hold ";" or "/" (the separators of the access list and
// of the device records and addresses that carry it) nor ":" (the separator of the entry's fields); a
// WCTP path may hold "/" (it is stored encoded). nullopt when the form may be accepted.
std::optional<FormError> ValidateForm(const ProtocolForm& form);

// The AccessEntry text of a validated form (device::BuildEntry): the protocol word, then each entry
// field from the dialog field that edits it: numbers in decimal, flags "1" or "0", the messages per
// connection 0 while the limit is off, the WCTP path in its stored form (device::EncodeWctpPath).
std::string BuildAccessEntry(const ProtocolForm& form);

// Splits an entry into a form of `protocol` for editing, starting from the dialog's defaults with the
// maximum length replaced by the provider's default. The fields are read with device::ReadEntry
// (EntrySplit::kPlain); when the entry is not of the protocol the defaults stay. Text fields take the
// field as it is (a missing one is empty, but the fields a DTMF entry does not reach keep the
// defaults); a port or maximum length only a non-empty field (its leading digits); the messages per
// connection a non-empty field, else 0, and the limit is on exactly when they are not 0 (off puts 25
// back into the field); a flag is on exactly for "1".
ProtocolForm ParseAccessEntry(Protocol protocol, std::string_view entry, int32_t provider_max_length);

// The text of an entry as every list shows it: its secret field written empty.
std::string DisplayAccessEntry(std::string_view entry);

}  // namespace access_ui
