#pragma once
// Bridges between a DeviceRecord and a DeviceAddress: the address the imports and the provider
// propagation write from a record, and the older address layouts that the device page reads into a
// record when a contact has no record yet. Plain functions on values; safe on any thread.

#include <string>
#include <string_view>

#include "common/device/device_address.h"
#include "common/device/device_record.h"

namespace device {

// The address parts of a record: alphanumeric when the type's first character is "A" or "a" ("T/" when
// TwoWay), else numeric; the PINs are AlternatePins when UseAlternatePins is set, else Pins, written as
// they stand; MaxPageLength, Features and MaxPages are fields 6, 12 and 13.
DeviceAddressParts AddressPartsOfRecord(const DeviceRecord& rec);

// Older device addresses, read into a record (each takes the text after its two-character kind).
// Positions are "/"-separated:
//   alphanumeric: 1 AccessList, 2 Pins, 3 LegacyComm, 4 LegacyText, 5 LegacyMaxPageLength, 6 Counter,
//                 7 MaxPages, 8 WeekdayHours, 9 WeekendHours
//   numeric:      1 AccessList, 2 Pins, 3 DtmfPauseAfterDial, 4 DtmfPauseAfterPin, 5 DtmfSeparator,
//                 6 Features ("1" when exactly "1", else "0"), 7 WeekdayHours, 8 WeekendHours
// Positions 1 to 4 are taken only when a "/" follows them (else reading ends and that field and the later
// ones keep their values); from position 5 on a field that no "/" follows takes the rest of the text and
// reading ends. Numeric position 6 is compared only when a "/" follows it; as the last position it
// gives Features "0". The PINs are unscrambled with `table` right after reading; the alphanumeric
// reader first sets `encrypt_pins` to whether they begin with "P" and traces position 1 (masked).
void ParseLegacyAlphaAddress(std::string_view text, DeviceRecord& rec, bool& encrypt_pins,
                             const PinScrambleTable& table, const DeviceTrace& trace = {});
void ParseLegacyNumericAddress(std::string_view text, DeviceRecord& rec, const PinScrambleTable& table);

// A targetAddress without a record: everything up to and including its first ":" is dropped (the whole
// text is kept when it has none); "A/" or "T/" sets Type "Alphanumeric" and reads the older alphanumeric
// layout ("T/" does not set TwoWay), "N/" sets Type "Numeric" and reads the numeric one. Returns false,
// with `rec` unchanged, for any other text.
bool ReadLegacyDeviceAddress(std::string_view target_address, DeviceRecord& rec, bool& encrypt_pins,
                             const PinScrambleTable& table, const DeviceTrace& trace = {});

}  // namespace device
