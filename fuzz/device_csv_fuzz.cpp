// The CSV device list as the imports read it: a header line deciding the layout, then one device a line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv/device_csv_import.h"
#include "common/csv/device_list_csv.h"

using namespace csv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view contents(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines = SplitCsvLines(contents);
  if (lines.empty()) return 0;
  DeviceListCsvLayout layout = ReadDeviceListCsvHeader(lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) {
    DeviceCsvRow row = ReadDeviceCsvLine(lines[i], layout);
    ImportDeviceCsvRow(row);
    FormatDeviceCsvLine(row);
  }
  return 0;
}
