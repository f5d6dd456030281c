// Flat entry lists (the reply recipients of an envelope), as read from a message's binary property.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QVNXGateway/intake/address_entries.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> entries = ParseFlatEntryList(bytes);

  // Every entry is taken from the list, after its own size field: together they fit in it.
  size_t taken = 0;
  for (const std::string& e : entries) taken += 4 + e.size();
  FUZZ_CHECK(entries.empty() || 8 + taken <= size);

  // What was read is written back to a list that reads the same, and that list is canonical.
  const std::string written = MakeFlatEntryList(entries);
  FUZZ_CHECK(ParseFlatEntryList(written) == entries);
  FUZZ_CHECK(MakeFlatEntryList(ParseFlatEntryList(written)) == written);
  FUZZ_CHECK(written.size() % 4 == 0);
  return 0;
}
