#pragma once
// DeviceAddress: the text after the address type and ":" in a device contact's targetAddress, or a
// one-off address built by the programs. A kind prefix ("A/" alphanumeric, "T/" alphanumeric two-way,
// "N/" numeric), then "/"-separated fields:
//   alphanumeric: access list / PIN list / comm settings / password / maximum page length / features /
//                 pages per call / weekday hours / weekend hours
//   numeric:      access list / PIN list / DTMF pause after dialling / DTMF pause after PIN /
//                 DTMF separator / features / weekday hours / weekend hours
// Fields 1 to 4 must each end with "/" (an address is valid once field 5 is reached, even empty); from
// field 5 on a field ends at the next "/" or is the rest of the text, and reading stops there; the last
// field is always the whole rest. Numbers are decimal, hour masks hexadecimal.
//
// The parsers fill the call and page values of the call list (whose records embed these structs), the
// writers build the texts that the device page, the imports and the provider propagation store.
// Plain functions on values; nothing is thrown; safe on any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/device/access_entry.h"
#include "common/device/device_values.h"
#include "common/device/pin_scramble_table.h"

namespace device {

// The kind of a DeviceAddress, told by its first two characters exactly as written: "A/", "T/", "N/".
// Any other text (" A/", "a/", "X/") is no device address: the parser refuses it and the masking
// masks it whole. The parser, the masking and every reader that tells a raw device address apart use
// this one reading.
enum class AddressKind { kNone, kAlphanumeric, kTwoWay, kNumeric };
AddressKind KindOf(std::string_view address);

// The field (1-based after the kind) that holds the password of an alphanumeric address, as the parser
// reads it (field 4 below) and the masking empties it.
inline constexpr size_t kAddressPasswordField = 4;

// The call values that a device address and its access entries set; the defaults are those of a new
// call. The call list's CallRecord carries these under the same names.
struct DeviceCallFields : CommSettings {
  int32_t Alphanumeric = 1;         // 1 alphanumeric ("A/", "T/"), 0 numeric ("N/")
  std::string Address;              // first access entry (the text before the first ";")
  std::string AddressRest;          // the access list after its first ";" (alphanumeric addresses)
  std::string AccessList;           // field 1
  std::vector<std::string> Chain;   // the fallback chain: normalised access entries
  int32_t DtmfPauseAfterDial = 0;   // seconds
  int32_t DtmfPauseAfterPin = 0;    // seconds
  int32_t MaxPageLength = 0;        // page length limit of the address
  int32_t PageLength = 0;           // page length in effect, narrowed by TAP entries; 0 = not set
  int32_t MaxPagesPerCall = 0;      // 0 = no limit
  std::string Password;             // field 4 of an alphanumeric address
  std::string DtmfSeparator;
};

// The page values that a device address sets (PageRecord fields of the same names).
struct DevicePageFields {
  std::string PinList;              // unscrambled
  int32_t Features = 0;             // DeviceFeatures
  uint32_t WeekdayHours = kAllHours;
  uint32_t WeekendHours = kAllHours;
  int32_t TwoWay = 0;               // 1 for "T/"
};

// Receives the trace lines of a parser (the caller writes them under its own trace category).
using DeviceTrace = std::function<void(const std::string&)>;

// Read the text after "A/"/"T/" or after "N/" into `call` and `page`, field by field from the start
// (fields read before a missing "/" stay written). Return 1 when the address is valid, else 0. The PIN
// list is unscrambled with `table` as soon as it is read. The alphanumeric parser sets Alphanumeric 1,
// MaxPagesPerCall 0 and Features 0 first, and traces "SNPP Parsed" when field 1 holds a ";"; the numeric
// parser sets Alphanumeric 0, MaxPageLength 20 and Features 0 first.
int ParseAlphaAddress(std::string_view text, DeviceCallFields& call, DevicePageFields& page,
                      const PinScrambleTable& table, const DeviceTrace& trace = {});
int ParseNumericAddress(std::string_view text, DeviceCallFields& call, DevicePageFields& page,
                        const PinScrambleTable& table);

enum class AddressStatus {
  kValid,
  kUnknownKind,     // KindOf is kNone
  kMissingField,    // one of fields 1 to 4 is not ended by "/"
  kBadEntry,        // an access entry cannot be used (CheckAccessEntry: no protocol, port, value too long)
};

// A whole DeviceAddress (with its kind prefix): sets page.TwoWay for "T/", runs the parser of the kind
// (an unknown kind only sets Features 0). Any status but kValid is an invalid device address, which the
// call list reports as PageStatus 32. For kBadEntry, `trace` gets 'Invalid access entry "<entry
// masked>": <why>'.
AddressStatus ParseDeviceAddress(std::string_view address, DeviceCallFields& call, DevicePageFields& page,
                                 const PinScrambleTable& table, const DeviceTrace& trace = {});

// What the writers put into a DeviceAddress. Texts are written as held; the tools leave the comm
// settings, the password and the DTMF fields empty.
struct DeviceAddressParts {
  bool Alphanumeric = true;
  bool TwoWay = false;              // "T/" instead of "A/" (alphanumeric only)
  std::string AccessList;
  std::string Pins;                 // as stored (scrambled when so chosen)
  std::string MaxPageLength;        // alphanumeric field 5
  std::string Features;             // decimal DeviceFeatures
  std::string MaxPages;             // alphanumeric field 7
  uint32_t WeekdayHours = kAllHours;
  uint32_t WeekendHours = kAllHours;
};

// "A/" or "T/" AL "/" PINS "///" MPL "/" FEAT "/" MAXP "/" WD "/" WE, or
// "N/" AL "/" PINS "////" FEAT "/" WD "/" WE; masks in lowercase hexadecimal ("%lx").
std::string BuildDeviceAddress(const DeviceAddressParts& parts);

// A device address for a trace, log or work file: the access list masked (MaskAccessList) and the
// password field (4) of an alphanumeric address emptied. A text of no kind (KindOf kNone) is masked
// whole: which of its "/"-separated pieces holds a password cannot be told, so every piece is written
// empty but the entries of a protocol, which are masked as entries (MaskAccessListWhole).
std::string MaskDeviceAddress(std::string_view address);

}  // namespace device
