#pragma once
// How the imports and the Pagers.dat conversion read the columns of a DeviceListCsv line
// (device_list_csv.h) into a device: the same rules for every program that reads the list.
//
// Plain functions on values; safe on any thread.

#include <string>

#include "common/csv/device_list_csv.h"
#include "common/device/device_record.h"

namespace csv {

// A line's device before any service provider is looked up.
struct ImportedDevice {
  // Fields taken from the columns; LegacyComm, LegacyText, DtmfPauseAfterDial, DtmfPauseAfterPin,
  // DtmfSeparator and MaxPages are empty (no column feeds them).
  device::DeviceRecord Record;
  // The contact's extensionAttribute1 value: "1," or "0," followed by the reminder user's DN.
  std::string ReminderSettings;
};

// Column by column:
// - Type: kept as read when its first character is "N" or "n", else "Alphanumeric" (an empty one too);
// - 2-Way, Use Alternate PIN: true when the first character is "Y" or "y";
// - Features: "1" when the first character is "Y" or "y", "0" for "N" or "n", else kept as read;
// - the hour masks: read as the 32-bit unsigned conversion with base 16 reads them (leading blanks, an
//   optional "0x", the hex digits up to the first other character; 0 when none);
// - Service, Access List, PIN, Alternate PIN, Legacy Maximum Page Length, Counter: as read;
// - ReminderSettings: "1," when RemindersEnable begins with "Y" or "y" (else "0,"), followed by
//   RemindersFromDN; a column the list does not have reads as empty. An existing contact keeps the parts
//   of its own setting that the list has no column for (MergeReminderSettings).
ImportedDevice ImportDeviceCsvRow(const DeviceCsvRow& row);

// The reminder setting an import writes on a contact that holds `stored` ("0," when it has none):
// `imported`'s RemindersEnable and RemindersFromDN parts where the list has the column (`hasEnable`,
// `hasFromDn`), the stored ones where it has not.
std::string MergeReminderSettings(std::string_view stored, std::string_view imported, bool hasEnable,
                                  bool hasFromDn);

}  // namespace csv
