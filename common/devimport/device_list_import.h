#pragma once
// The import of a DeviceListCsv (common/csv): the list is read (csv::ReadDeviceListCsv), each device
// record that does not read as the list's columns is refused through the writer's report sink with its
// line number (no directory call for it), and each other one is made ready with the service providers' values
// (PrepareDeviceImportRow, with its line number) and queued on the DeviceContactWriter, which reports
// its own failures and refusals; the next line goes on whatever happened. The writer sends a line's requests before the earlier lines'
// answers came, but finishes the lines in order, so the progress hook and the reports come as if each
// line were written alone. The utility's "-I" command and the administration snap-in's
// "Import Devices..." run this one loop.
//
// A line that is empty names no device and is passed over (a directory call for it could only fail or,
// worse, act on a contact named by an empty display name); a line of empty columns, as a spreadsheet
// saves a blank row, is refused with its line number.
//
// Runs on the caller's thread; the progress hook is called on it, in line order.

#include <functional>
#include <string>
#include <string_view>

#include "common/devimport/device_contact_writer.h"
#include "common/services/service_list.h"

namespace devimport {

struct DeviceListImportResult {
  int Lines = 0;   // device lines handed to the writer
  int Failed = 0;  // of them, lines whose writing reported a failure
  int Refused = 0;  // records that did not read as a device line (not handed to the writer)
};

// `contents`: the whole file. `progress` (optional) receives each line's display name before the
// line's outcome (its reports) comes.
DeviceListImportResult ImportDeviceList(std::string_view contents, const CServiceList& services,
                                        DeviceContactWriter& writer,
                                        const std::function<void(const std::string& displayName)>& progress = {});

}  // namespace devimport
