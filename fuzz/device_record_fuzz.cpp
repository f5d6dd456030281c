// Device records as they come from extensionData or a CSV import.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/device/device_record.h"
#include "fuzz/fuzz_check.h"

using namespace device;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  // A complete record builds back into a text that reads the same.
  DeviceRecord rec;
  if (ParseDeviceRecord(text, rec)) {
    FUZZ_CHECK(RecordFieldHoldingSlash(rec) == 0);
    DeviceRecord again;
    FUZZ_CHECK(ParseDeviceRecord(BuildDeviceRecord(rec), again));
    FUZZ_CHECK(again == rec);
  }
  FeaturesValue(rec);
  UnscrambleRecordPins(rec, CompiledPinScrambleTable());

  // The counter rewrite changes field 3 only, and reads back.
  int32_t counter = 0;
  if (GetDeviceRecordCounter(text, counter)) {
    int32_t next = counter == INT32_MAX ? 0 : counter + 1;
    std::string copy = text;
    FUZZ_CHECK(SetDeviceRecordCounter(copy, next) == 1);
    int32_t after = 0;
    FUZZ_CHECK(GetDeviceRecordCounter(copy, after) == 1);
    FUZZ_CHECK(after == next);
  } else {
    std::string copy = text;
    FUZZ_CHECK(SetDeviceRecordCounter(copy, 1) == 0 && copy == text);
  }
  return 0;
}
