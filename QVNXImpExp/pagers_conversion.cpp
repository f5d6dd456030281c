/*
 * Converts a device list in CSV form into Pagers.dat. ConvertCsvToPagersDat reads the whole file,
 * gives each usable line a record from CQVDeviceList and has FillLegacyPagerRecord fill it from
 * the imported columns and the first access entry. Refused lines are reported and skipped, and the
 * remaining records are written together at the end. The console's failure state carries earlier
 * reports into the final result.
 */
#include "QVNXImpExp/pagers_conversion.h"

#include <cerrno>
#include <cstring>

#include "common/csv/device_csv_import.h"
#include "common/device/access_entry.h"
#include "common/device/device_values.h"
#include "common/device/entry_fields.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "common/csv/replacement_file.h"

namespace {

using qvnx::base::Format;

// Pagers.dat holds TAP passwords.
constexpr unsigned kFileMode = 0640;

// A number read as the older client's conversion reads it, kept in 16 bits.
int16_t Word(std::string_view text) { return static_cast<int16_t>(qvnx::base::AtoI32(text)); }
// Only the low 16 bits are kept: 70000 becomes 4464.
int16_t Word(int32_t value) { return static_cast<int16_t>(value); }

// A number of an entry as the file takes it: the field's own decimal value, so an empty port or count
// is 0 here (not the engine's default).
int32_t EntryNumber(const device::EntryFields& fields, size_t index) {
  return device::ReadDecimal(fields.Text(index));
}

// The protocol prefix is matched in upper case only; an entry with another prefix leaves the
// record as it was. maxLength arrives as the row's page length and is a local copy that the
// entry's own length may replace: "TAP:5551212:2400:pw:5:80" gives 80, and without the 80 the
// row's 120 stays.
void FillAccessFields(std::string_view entry, int32_t maxLength, LegacyPagerRecord& record) {
  if (entry.starts_with("TAP:")) {
    device::TapEntryFields tap;
    device::ParseTapEntry(entry, tap, maxLength);
    record.Address = tap.PhoneNumber;
    record.BaudRate = tap.PortSettings;
    record.Password = tap.Password;
    record.MessagesPerConnection = Word(tap.MessagesPerCall);
    record.MaxPageLength = Word(maxLength);
  } else if (entry.starts_with("SNPP:")) {
    using namespace device::snpp_field;
    const std::optional<device::EntryFields> snpp = device::ReadEntry(device::EntryProtocol::kSnpp, entry);
    snpp->ReadNumber(kMaxLength, maxLength);
    // The protocol word stays part of the address, as in "SNPP:snpp.example:444"; a TAP or DTMF
    // address is the bare number.
    record.Address = Format("SNPP:%s:%i", snpp->Text(kHost).c_str(), EntryNumber(*snpp, kPort));
    record.MessagesPerConnection = Word(snpp->Text(kPagesPerConnection));
    record.MaxPageLength = Word(maxLength);
  } else if (entry.starts_with("WCTP:")) {
    using namespace device::wctp_field;
    const std::optional<device::EntryFields> wctp = device::ReadEntry(device::EntryProtocol::kWctp, entry);
    wctp->ReadNumber(kMaxLength, maxLength);
    // The path is decoded first: "x(47)y" in the entry becomes "x/y" in the address.
    record.Address = Format("WCTP:%s:%i:%s", wctp->Text(kHost).c_str(), EntryNumber(*wctp, kPort),
                            device::DecodeWctpPath(wctp->Text(kPath)).c_str());
    record.MessagesPerConnection = 0;
    record.MaxPageLength = Word(maxLength);
  } else if (entry.starts_with("DTMF:")) {
    // Starts from the record's present values, so that parts the entry does not supply keep the
    // defaults "8", "2" and "*". The page length and the messages per connection are not touched
    // in this branch.
    device::DtmfEntryFields dtmf{record.Address, record.DtmfPauseAfterDial, record.DtmfPauseAfterPin,
                                 record.DtmfSeparator};
    device::ParseDtmfEntry(entry, dtmf);
    record.Address = dtmf.PhoneNumber;
    record.DtmfPauseAfterDial = dtmf.PauseAfterDial;
    record.DtmfPauseAfterPin = dtmf.PauseAfterPin;
    record.DtmfSeparator = dtmf.Separator;
  }
}

bool WritePagersDat(const CQVDeviceList& list, ImpExpConsole& console) {
  ReplacementFile out(kPagersDatFileName, kFileMode);
  // The steps stop at the first one that fails, and error() is then read for the message.
  if (out.Open() && out.Append(EncodePagersDat(list)) && out.Commit()) return true;
  if (out.error() == EACCES || out.error() == EPERM || out.error() == EBUSY || out.error() == ETXTBSY) {
    console.PrintError("Unable to write the local pager data file.  Another process is currently using the file.");
  } else {
    console.PrintError(std::string("Unspecified error writing the local pager data file.  ") +
                       std::strerror(out.error()));
  }
  return false;
}

}  // namespace

void FillLegacyPagerRecord(const csv::DeviceCsvRow& row, LegacyPagerRecord& record) {
  const device::DeviceRecord imported = csv::ImportDeviceCsvRow(row).Record;
  record.DisplayName = row.DisplayName;
  record.Counter = Word(imported.Counter);
  // Only the lowest bit of the features counts: 3 gives 1, 2 gives 0.
  record.SendCounter = static_cast<int16_t>(Word(imported.Features) & 1);
  // Has to precede FillAccessFields, which may replace it with the length in the access entry.
  record.MaxPageLength = Word(imported.LegacyMaxPageLength);
  // Keeps the first PIN of a "~" list: "P123~456~789" gives "P123". Without a "~" the whole text
  // is taken.
  record.Pin = imported.Pins.substr(0, imported.Pins.find('~'));
  record.Alphanumeric = qvnx::base::EqualsNoCase(imported.Type, "Alphanumeric") ? "1" : "0";
  record.ServiceName = imported.Service;
  // A view into imported, which lives until the end of the function. Only the part before the
  // first ";" is used, so a TAP entry that follows an SMPP entry has no effect.
  const std::string_view list = imported.AccessList;
  FillAccessFields(list.substr(0, list.find(';')), qvnx::base::AtoI32(imported.LegacyMaxPageLength), record);
}

bool ConvertCsvToPagersDat(const std::string& file, ImpExpConsole& console) {
  std::string contents;
  if (!qvnx::base::ReadWholeFile(file, contents)) {
    console.Print("ERROR: Unable to open the file to convert.\n");
    console.NoteFailure();
    return false;
  }
  const csv::DeviceListCsvText devices = csv::ReadDeviceListCsv(contents);
  CQVDeviceList list;
  for (const csv::DeviceCsvLine& line : devices.Devices) {
    if (!line.Error.empty()) {
      console.PrintError(Format("The device on line %d was not converted: %s.", line.LineNumber, line.Error.c_str()));
      continue;
    }
    LegacyPagerRecord* record = list.NewRecord();
    if (record == nullptr) {
      console.PrintError(Format("Pagers.dat holds at most %d devices; the devices from line %d on were not "
                                "converted.",
                                CQVDeviceList::kMaxId, line.LineNumber));
      // Every later line would fail in the same way; the records made so far are still written.
      break;
    }
    FillLegacyPagerRecord(line.Row, *record);
    if (!FitsLegacyPagerRecord(*record)) {
      console.PrintError(Format("The device on line %d holds a text longer than %zu characters and was not "
                                "converted.",
                                line.LineNumber, kMaxLegacyTextLength));
      // The record was appended before it could be filled and checked, so it is taken out again
      // here. The record pointer is dangling from this point on.
      list.RemoveLast();
    }
  }
  // A list whose every device line was refused gives no Pagers.dat: the old one is a better list than
  // an empty one.
  if (list.records().empty() && !devices.Devices.empty()) {
    console.PrintError("No device of the list was converted; Pagers.dat was left as it was.");
    return false;
  }
  // The write comes first in the condition, so the good records reach the file even when an
  // earlier line was refused; the result is then false. A list without device lines also gets here
  // and gives an empty file.
  return WritePagersDat(list, console) && !console.failed();
}
