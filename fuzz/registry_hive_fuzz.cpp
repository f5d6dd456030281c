// Hive files of the registry store, as read from disk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/registry/store_format.h"

using namespace qvnx::registry::detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  KeyNode root;
  if (!ParseHive(text, root)) {
    FUZZ_CHECK(root.values.empty() && root.subkeys.empty());
    return 0;
  }
  // A hive that was read is written back into a file that reads as the same hive.
  std::string written = SerializeHive(root);
  KeyNode again;
  FUZZ_CHECK(ParseHive(written, again));
  FUZZ_CHECK(SerializeHive(again) == written);
  return 0;
}
