// Modems.dat, the modem types the snap-in offers, read from the connector's share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "QVNXAdmin/pages/modems_dat.h"
#include "fuzz/fuzz_check.h"

using qvnxadmin::ModemType;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<ModemType> modems = qvnxadmin::ParseModemsDat(text);

  // Lines are numbered from 1 in order; no part holds a line end or the "~" the configuration joins
  // with; a type holds no ","; a line never exceeds the piece of 199 the file is read in; nothing is
  // made up (the parts together are never longer than the text).
  size_t total = 0;
  for (size_t i = 0; i < modems.size(); ++i) {
    const ModemType& m = modems[i];
    FUZZ_CHECK(m.line == static_cast<int>(i) + 1);
    FUZZ_CHECK(m.type.find_first_of("~\n,") == std::string::npos);
    FUZZ_CHECK(m.init_string.find_first_of("~\n") == std::string::npos);
    const size_t length = m.type.size() + m.init_string.size();
    FUZZ_CHECK(length <= 199);
    total += length;
  }
  FUZZ_CHECK(total <= size);
  FUZZ_CHECK(modems.size() <= size);

  // A short text without "~" and CR gives back its lines, each as type "," init string or as the bare
  // init string.
  if (text.find_first_of("~\r") == std::string_view::npos && size < 199) {
    size_t index = 0;
    for (std::string_view rest = text; !rest.empty(); ++index) {
      const size_t nl = rest.find('\n');
      const std::string_view line = rest.substr(0, nl);
      rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
      FUZZ_CHECK(index < modems.size());
      const ModemType& m = modems[index];
      FUZZ_CHECK(line.find(',') == std::string_view::npos ? m.type.empty() && line == m.init_string
                                                          : line == m.type + "," + m.init_string);
    }
    FUZZ_CHECK(index == modems.size());
  }
  return 0;
}
