// The CSV device list as the imports read it: a header line deciding the layout, then one device a
// record.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/csv/device_csv_import.h"
#include "common/csv/device_list_csv.h"

using namespace csv;

// Each device read back from its own line reads as the same row: the writer and the reader agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view contents(reinterpret_cast<const char*>(data), size);
  const DeviceListCsvText list = ReadDeviceListCsv(contents);
  for (const DeviceCsvLine& line : list.Devices) {
    if (!line.Error.empty()) continue;
    ImportDeviceCsvRow(line.Row);
    const std::string again = DeviceListCsvHeaderLine() + FormatDeviceCsvLine(line.Row);
    const DeviceListCsvText back = ReadDeviceListCsv(again);
    if (back.Devices.size() != 1 || !back.Devices[0].Error.empty()) __builtin_trap();
    DeviceCsvRow want = line.Row;
    want.HasRemindersEnable = want.HasRemindersFromDn = true;
    if (list.Layout.HasDnColumn && list.Layout.HasLegacyDnColumn && !(back.Devices[0].Row == want)) __builtin_trap();
  }
  return 0;
}
