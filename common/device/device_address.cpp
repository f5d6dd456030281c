#include "common/device/device_address.h"

#include <algorithm>

#include "common/device/pin_list.h"
#include "platform/base/strings.h"

namespace device {

namespace {

// Walks the "/"-separated fields of an address body.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) : rest_(text) {}

  // Fields 1 to 4: the text before the next "/"; false (nothing taken) when there is none.
  bool Required(std::string& field) {
    size_t slash = rest_.find('/');
    if (slash == std::string_view::npos) return false;
    field.assign(rest_.substr(0, slash));
    rest_.remove_prefix(slash + 1);
    return true;
  }

  // From field 5 on: the text before the next "/", or the rest of the text (then reading stops).
  // False once reading has stopped.
  bool Optional(std::string& field) {
    if (done_) return false;
    size_t slash = rest_.find('/');
    if (slash == std::string_view::npos) {
      field.assign(rest_);
      done_ = true;
    } else {
      field.assign(rest_.substr(0, slash));
      rest_.remove_prefix(slash + 1);
    }
    return true;
  }

  // The last field: always the whole rest.
  bool Last(std::string& field) {
    if (done_) return false;
    field.assign(rest_);
    done_ = true;
    return true;
  }

 private:
  std::string_view rest_;
  bool done_ = false;
};

}  // namespace

int ParseAlphaAddress(std::string_view text, DeviceCallFields& call, DevicePageFields& page,
                      const PinScrambleTable& table, const DeviceTrace& trace) {
  call.Alphanumeric = 1;
  call.MaxPagesPerCall = 0;
  page.Features = 0;
  FieldReader reader(text);
  std::string field;
  if (!reader.Required(call.AccessList)) return 0;
  size_t semicolon = call.AccessList.find(';');
  if (semicolon == std::string::npos) {
    call.Address = call.AccessList;
  } else {
    call.Address = call.AccessList.substr(0, semicolon);
    call.AddressRest = call.AccessList.substr(semicolon + 1);
    if (trace) trace("SNPP Parsed");
  }
  if (!reader.Required(page.PinList)) return 0;
  UnscramblePin(page.PinList, table);
  if (!reader.Required(field)) return 0;
  ParseCommSettings(field, call);
  if (!reader.Required(call.Password)) return 0;
  if (reader.Optional(field)) call.MaxPageLength = ReadDecimal(field);
  if (reader.Optional(field)) page.Features = ReadDecimal(field);
  if (reader.Optional(field)) call.MaxPagesPerCall = ReadDecimal(field);
  if (reader.Optional(field)) page.WeekdayHours = ParseHourMask(field);
  if (reader.Last(field)) page.WeekendHours = ParseHourMask(field);
  return 1;
}

int ParseNumericAddress(std::string_view text, DeviceCallFields& call, DevicePageFields& page,
                        const PinScrambleTable& table) {
  call.Alphanumeric = 0;
  call.MaxPageLength = 20;
  page.Features = 0;
  FieldReader reader(text);
  std::string field;
  if (!reader.Required(call.AccessList)) return 0;
  call.Address = call.AccessList;
  if (!reader.Required(page.PinList)) return 0;
  UnscramblePin(page.PinList, table);
  if (!reader.Required(field)) return 0;
  call.DtmfPauseAfterDial = ReadDecimal(field);
  if (!reader.Required(field)) return 0;
  call.DtmfPauseAfterPin = ReadDecimal(field);
  if (reader.Optional(field)) call.DtmfSeparator = field;
  if (reader.Optional(field)) page.Features = ReadDecimal(field);
  if (reader.Optional(field)) page.WeekdayHours = ParseHourMask(field);
  if (reader.Last(field)) page.WeekendHours = ParseHourMask(field);
  return 1;
}

AddressKind KindOf(std::string_view address) {
  const std::string_view kind = address.substr(0, 2);
  if (kind == "A/") return AddressKind::kAlphanumeric;
  if (kind == "T/") return AddressKind::kTwoWay;
  if (kind == "N/") return AddressKind::kNumeric;
  return AddressKind::kNone;
}

AddressStatus ParseDeviceAddress(std::string_view address, DeviceCallFields& call, DevicePageFields& page,
                                 const PinScrambleTable& table, const DeviceTrace& trace) {
  const AddressKind kind = KindOf(address);
  std::string_view body = address.size() > 2 ? address.substr(2) : std::string_view();
  page.TwoWay = kind == AddressKind::kTwoWay ? 1 : 0;
  int valid;
  if (kind == AddressKind::kAlphanumeric || kind == AddressKind::kTwoWay) {
    valid = ParseAlphaAddress(body, call, page, table, trace);
  } else if (kind == AddressKind::kNumeric) {
    valid = ParseNumericAddress(body, call, page, table);
  } else {
    page.Features = 0;
    return AddressStatus::kUnknownKind;
  }
  if (!valid) return AddressStatus::kMissingField;
  for (const std::string& entry : SplitAccessList(call.AccessList)) {
    std::string why;
    if (CheckAccessEntry(entry, &why) == EntryFault::kNone) continue;
    if (trace) trace("Invalid access entry \"" + MaskAccessEntry(entry) + "\": " + why);
    return AddressStatus::kBadEntry;
  }
  return AddressStatus::kValid;
}

std::string BuildDeviceAddress(const DeviceAddressParts& parts) {
  std::string out;
  if (parts.Alphanumeric) {
    out = parts.TwoWay ? "T/" : "A/";
    out += parts.AccessList + "/" + parts.Pins + "///" + parts.MaxPageLength + "/" + parts.Features + "/" +
           parts.MaxPages + "/";
  } else {
    out = "N/" + parts.AccessList + "/" + parts.Pins + "////" + parts.Features + "/";
  }
  out += FormatHourMask(parts.WeekdayHours) + "/" + FormatHourMask(parts.WeekendHours);
  return out;
}

namespace {

// The last access entry of `before`, masked.
std::string LastEntryMasked(std::string_view before) {
  size_t semicolon = before.rfind(';');
  return MaskAccessList(before.substr(semicolon == std::string_view::npos ? 0 : semicolon + 1));
}

// Whether a "/"-separated piece of an address goes on the access entry before it: that entry has a
// secret field it ends in or does not reach, and the piece holds ":" (or "|") as only entries do but
// begins no entry with a secret of its own, so it is the rest of an entry whose field held a "/" (a
// password or a WCTP path written plainly).
bool ContinuesEntry(std::string_view piece, std::string_view before) {
  if (piece.find_first_of(":|") == std::string_view::npos) return false;
  if (SecretFieldOf(MaskAccessList(piece)) != 0) return false;
  std::string last = LastEntryMasked(before);
  int secret = SecretFieldOf(last);
  auto fields = static_cast<int>(SplitEntryFields(last).size());
  return secret != 0 && fields <= secret + 1;
}

// Whether the last entry of `before` opens a bracketed host that nothing in it closes. The address's own
// reading ends that entry at the "/", so its host stays open there: a "]" in a later piece must not close
// it here either, or the masking would read a secret as part of the host.
bool EndsInOpenHost(std::string_view before) {
  std::vector<std::string> fields = SplitEntryFields(LastEntryMasked(before));
  return fields.size() > 1 && !fields[1].empty() && fields[1].front() == '[' &&
         fields[1].find(']') == std::string::npos;
}

}  // namespace

std::string MaskDeviceAddress(std::string_view address) {
  const AddressKind kind = KindOf(address);
  const bool alpha = kind == AddressKind::kAlphanumeric || kind == AddressKind::kTwoWay;
  const bool known = kind != AddressKind::kNone;
  std::vector<std::string> pieces = qvnx::base::Split(known ? address.substr(2) : address, '/');
  if (alpha && pieces.size() >= kAddressPasswordField) pieces[kAddressPasswordField - 1].clear();
  // Every piece is masked as an access list, wherever it stands: an address that is not well formed may
  // hold its entries in any field, and an entry whose secret holds a "/" goes on into the next piece.
  std::vector<std::string> groups;
  for (const std::string& piece : pieces) {
    if (!groups.empty() && ContinuesEntry(piece, groups.back())) {
      // After an open host everything is masked but the "/" that keeps the address's fields apart.
      groups.back() += EndsInOpenHost(groups.back()) ? std::string("/") : "/" + piece;
    } else {
      groups.push_back(piece);
    }
  }
  std::string out = known ? std::string(address.substr(0, 2)) : std::string();
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i) out += '/';
    out += known ? MaskAccessListKeepingSlashes(groups[i]) : MaskAccessListWhole(groups[i]);
  }
  return out;
}

}  // namespace device
