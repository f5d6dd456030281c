// The CSV device list as the imports read it: a header line deciding the layout, then one device a
// record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/csv/device_csv_import.h"
#include "common/csv/device_list_csv.h"

using namespace csv;

// Each device read back from its own line reads as the same row: the writer and the reader agree. A
// line whose Windows-1252 bytes all form UTF-8 would be read alone as UTF-8; the exports hold such a
// line back until the list shows it is not UTF-8, and so is it checked here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view contents(reinterpret_cast<const char*>(data), size);
  const DeviceListCsvText list = ReadDeviceListCsv(contents);
  for (const DeviceCsvLine& line : list.Devices) {
    if (!line.Error.empty()) continue;
    ImportDeviceCsvRow(line.Row);
    std::string again = DeviceListCsvHeaderLine() + FormatDeviceCsvLine(line.Row);
    if (ClassifyTextBytes(again) == TextBytes::kUtf8) again += "\"\xFC\"\r\n";  // a line that is not UTF-8
    const DeviceListCsvText back = ReadDeviceListCsv(again);
    if (back.Devices.empty() || !back.Devices[0].Error.empty()) __builtin_trap();
    DeviceCsvRow want = line.Row;
    want.HasRemindersEnable = want.HasRemindersFromDn = true;
    if (list.Layout.HasDnColumn && list.Layout.HasLegacyDnColumn && !(back.Devices[0].Row == want)) __builtin_trap();
  }
  return 0;
}
