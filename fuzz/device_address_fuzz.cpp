// Device addresses as they come from the directory or a caller: both parsers, the fallback chain,
// the masked form and the older layouts.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/device/access_entry.h"
#include "common/device/device_address.h"
#include "common/device/fallback_chain.h"
#include "common/device/record_address.h"
#include "fuzz/fuzz_check.h"

using namespace device;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string address(reinterpret_cast<const char*>(data), size);
  const PinScrambleTable& table = CompiledPinScrambleTable();

  DeviceCallFields call;
  DevicePageFields page;
  AddressStatus status = ParseDeviceAddress(address, call, page, table, [](const std::string&) {});
  BuildFallbackChain(call, "9", "555");
  FUZZ_CHECK(call.Chain.size() == SplitAccessList(call.AccessList).size());

  // The masked address reads the same way, without its password, and its entries hold no secret.
  std::string masked = MaskDeviceAddress(address);
  DeviceCallFields mcall;
  DevicePageFields mpage;
  AddressStatus mstatus = ParseDeviceAddress(masked, mcall, mpage, table);
  FUZZ_CHECK(mstatus == status);
  if (status == AddressStatus::kValid) {
    FUZZ_CHECK(mcall.Password.empty() || mcall.Alphanumeric == 0);
    FUZZ_CHECK(mcall.MaxPageLength == call.MaxPageLength);
    FUZZ_CHECK(mpage.Features == page.Features);
    FUZZ_CHECK(mpage.WeekdayHours == page.WeekdayHours && mpage.WeekendHours == page.WeekendHours);
    for (const std::string& entry : SplitAccessList(mcall.AccessList)) FUZZ_CHECK(MaskAccessEntry(entry) == entry);
  }

  DeviceRecord rec = NewDeviceRecord();
  bool encrypt = false;
  ReadLegacyDeviceAddress(address, rec, encrypt, table, [](const std::string&) {});
  return 0;
}
