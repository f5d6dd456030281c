// The braced GUID text as it comes from outside: class and interface ids in RPC requests, key names
// under the registry's CLSID and NodeTypes keys.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/base/strings.h"
#include "platform/com/guid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  GUID guid = GUID_NULL;
  if (!qvnx::com::ParseGuid(text, guid)) {
    FUZZ_CHECK(guid == GUID_NULL);  // a refused text leaves the target alone
    return 0;
  }
  // An accepted text is the written form up to letter case, and the written form reads back the same.
  const std::string written = qvnx::com::GuidToString(guid);
  FUZZ_CHECK(qvnx::base::EqualsNoCase(written, text));
  GUID again = GUID_NULL;
  FUZZ_CHECK(qvnx::com::ParseGuid(written, again) && again == guid);
  GUID from_bytes = GUID_NULL;
  FUZZ_CHECK(qvnx::com::GuidFromBytes(qvnx::com::GuidBytes(guid), from_bytes) && from_bytes == guid);
  return 0;
}
