#pragma once
// DeviceRecord: the first value of a device contact's extensionData, the bytes of the text
// "QVNXRD:" + 18 fields; fields 1 to 17 each end with "/", field 18 is the rest of the text (it may hold
// "/"). A "/" inside fields 1 to 17 shifts every later field, so writers refuse such values
// (RecordFieldHoldingSlash).
//
// One reader and one writer serve every program: the service's counter write-back, the daily export,
// the device page, the imports and exports and the provider propagation. Plain functions on values;
// safe on any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/device/device_values.h"
#include "common/device/pin_scramble_table.h"

namespace device {

inline constexpr std::string_view kDeviceRecordTag = "QVNXRD:";
inline constexpr int kDeviceRecordFields = 18;

// The 18 fields. Texts are held as stored (field 12 too: the exports write it as stored; the device page
// reads its number with FeaturesValue). A default-constructed record is the state before any reading:
// texts empty, both masks every hour, flags off. NewDeviceRecord() gives the values of a new device.
struct DeviceRecord {
  std::string Pins;                    // 1  PinList, scrambled when it begins with "P"
  std::string AccessList;              // 2  AccessEntry texts joined by ";"
  std::string Counter;                 // 3  send counter, decimal text
  std::string LegacyComm;              // 4  comm settings of an older access number
  std::string LegacyText;              // 5  password text of an older TAP access number
  std::string LegacyMaxPageLength;     // 6  decimal text
  std::string DtmfPauseAfterDial;      // 7  decimal text
  std::string DtmfPauseAfterPin;       // 8  decimal text
  std::string DtmfSeparator;           // 9
  std::string Type;                    // 10 "Alphanumeric" or "Numeric"
  std::string Service;                 // 11 service provider name or "<None>"
  std::string Features;                // 12 DeviceFeatures in decimal
  std::string MaxPages;                // 13 decimal text
  uint32_t WeekdayHours = kAllHours;   // 14 HourMask, hexadecimal in text
  uint32_t WeekendHours = kAllHours;   // 15
  bool TwoWay = false;                 // 16 "1" in the first character means set
  bool UseAlternatePins = false;       // 17
  std::string AlternatePins;           // 18 PinList of the redirect PINs, never scrambled

  bool operator==(const DeviceRecord&) const = default;
};

// A new device: Counter "1", LegacyComm "300", LegacyMaxPageLength "0", DTMF pauses "8" and "2",
// separator "*", Type "Alphanumeric", Service "<None>", Features "0", MaxPages "0", every hour, flags off,
// PINs and access list empty.
DeviceRecord NewDeviceRecord();

// Reads a record text into `rec`. False, with `rec` unchanged, unless the text begins exactly with the
// tag. Then fields 1 to 17 are read in turn, each up to its "/"; when a "/" is missing the fields read so
// far stay stored, the later ones keep their values, and the result is false. Field 18 is the rest.
// Fields 14 and 15 are read with ParseHourMask, 16 and 17 are true when their first character is "1".
// PINs are stored as they are (see UnscrambleRecordPins).
bool ParseDeviceRecord(std::string_view text, DeviceRecord& rec);

// The daily export's decoder: ParseDeviceRecord, 1 when the record was complete, else 0.
int DecodeDeviceRecord(std::string_view text, DeviceRecord& rec);

// The record text: the tag, fields 1 to 17 each followed by "/" (texts as held, masks "%lx", flags "1" or
// "0"), then field 18.
std::string BuildDeviceRecord(const DeviceRecord& rec);

// The first of fields 1 to 17 whose text holds a "/", or 0 when none does.
int RecordFieldHoldingSlash(const DeviceRecord& rec);

// Field 12 as the device page reads it: the decimal number at its start (0 when none).
int32_t FeaturesValue(const DeviceRecord& rec);

// The device page's reading of the PINs after ParseDeviceRecord: returns whether field 1 was scrambled
// (not empty and beginning with "P": "Encrypt PINs"), then unscrambles fields 1 and 18 with `table`.
bool UnscrambleRecordPins(DeviceRecord& rec, const PinScrambleTable& table);

// The send counter of a record text: 1 and `counter` = field 3 read as decimal when the text begins with
// the tag and fields 1, 2 and 3 are each followed by "/"; else 0 and `counter` unchanged.
int GetDeviceRecordCounter(std::string_view record, int32_t& counter);

// Replaces field 3 by `counter` ("%i") and keeps everything else byte for byte; 1 when done, 0 (text
// unchanged) under the same conditions as GetDeviceRecordCounter.
int SetDeviceRecordCounter(std::string& record, int32_t counter);

}  // namespace device
