// Device addresses as they come from the directory or a caller: both parsers, the fallback chain,
// the masked form and the older layouts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/device/access_entry.h"
#include "common/device/device_address.h"
#include "common/device/fallback_chain.h"
#include "common/device/record_address.h"
#include "fuzz/fuzz_check.h"

using namespace device;

namespace {

// Whether two addresses differ only in the access list (the field after the kind) and, for an
// alphanumeric address, the address password (the fourth field after the kind).
bool OnlySecretFieldsDiffer(const std::string& a, const std::string& b) {
  auto split = [](const std::string& text) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
      if (c == '/') {
        pieces.emplace_back();
      } else {
        pieces.back() += c;
      }
    }
    return pieces;
  };
  std::vector<std::string> pa = split(a), pb = split(b);
  if (pa.size() != pb.size()) return false;
  const bool alpha = a.rfind("A/", 0) == 0 || a.rfind("T/", 0) == 0;
  for (size_t i = 0; i < pa.size(); ++i) {
    if (i == 1 || (alpha && i == 4)) continue;
    if (pa[i] != pb[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string address(reinterpret_cast<const char*>(data), size);
  const PinScrambleTable& table = CompiledPinScrambleTable();

  DeviceCallFields call;
  DevicePageFields page;
  AddressStatus status = ParseDeviceAddress(address, call, page, table, [](const std::string&) {});
  // A list longer than the limit builds no chain (the address counts as invalid).
  const size_t entries = SplitAccessList(call.AccessList).size();
  if (BuildFallbackChain(call, "9", "555")) {
    FUZZ_CHECK(call.Chain.size() == entries);
  } else {
    FUZZ_CHECK(entries > kMaxAccessEntries && call.Chain.empty());
  }

  // The masked address reads the same way, without its password, and its entries hold no secret.
  // Where a secret held a "/" its tail ran on into the next fields and is masked there too; those
  // fields then read differently, so the comparison holds when masking changed no field but the access
  // list and the address password.
  std::string masked = MaskDeviceAddress(address);
  // Masking what is masked changes nothing: every secret the masking can tell is gone at once, also
  // from a text that is no device address (masked whole) and from entries that name no protocol.
  FUZZ_CHECK(MaskDeviceAddress(masked) == masked);
  DeviceCallFields mcall;
  DevicePageFields mpage;
  AddressStatus mstatus = ParseDeviceAddress(masked, mcall, mpage, table);
  if (OnlySecretFieldsDiffer(address, masked)) {
    // A secret longer than its field allows is the one fault that masking (which empties the secret)
    // takes away.
    bool overlong = false;
    for (const std::string& entry : SplitAccessList(call.AccessList))
      overlong = overlong || CheckAccessEntry(entry) == EntryFault::kValueTooLong;
    FUZZ_CHECK(mstatus == status || (overlong && mstatus == AddressStatus::kValid));
    if (status == AddressStatus::kValid) {
      FUZZ_CHECK(mcall.Password.empty() || mcall.Alphanumeric == 0);
      FUZZ_CHECK(mcall.MaxPageLength == call.MaxPageLength);
      FUZZ_CHECK(mpage.Features == page.Features);
      FUZZ_CHECK(mpage.WeekdayHours == page.WeekdayHours && mpage.WeekendHours == page.WeekendHours);
      for (const std::string& entry : SplitAccessList(mcall.AccessList)) FUZZ_CHECK(MaskAccessEntry(entry) == entry);
    }
  }

  DeviceRecord rec = NewDeviceRecord();
  bool encrypt = false;
  ReadLegacyDeviceAddress(address, rec, encrypt, table, [](const std::string&) {});
  return 0;
}
