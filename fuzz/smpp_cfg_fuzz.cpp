// SMPP.cfg, the SMSC kit's configuration file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/smsc/kit_config.h"

using namespace qvnx::smsc;

// Parses the input as a kit configuration: an accepted text must yield a scheme named "Scheme1", a
// refused one an error naming its line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  KitConfig config;
  std::string error;
  if (ParseKitConfig(text, "/opt/quorvane", &config, &error)) {
    FUZZ_CHECK(config.FindScheme("Scheme1") != nullptr);
  } else {
    // rfind from position 0 matches at the start only.
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
  }
  return 0;
}
