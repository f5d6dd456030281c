// Distinguished names and directory paths, as they come from the directory, the registry or a caller.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/base/strings.h"
#include "platform/directory/dn.h"

using namespace qvnx::directory;

namespace {

// Same structure and values; the types may differ in case only.
bool SameName(const Dn& a, const Dn& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size()) return false;
    for (size_t j = 0; j < a[i].size(); ++j) {
      if (!qvnx::base::EqualsNoCase(a[i][j].type, b[i][j].type) || a[i][j].value != b[i][j].value) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  Dn dn;
  if (ParseDn(text, dn)) {
    // The canonical text names the same entry (no value can change the structure), and is a fixed point.
    const std::string canonical = FormatDn(dn);
    Dn again;
    FUZZ_CHECK(ParseDn(canonical, again));
    FUZZ_CHECK(SameName(dn, again));
    FUZZ_CHECK(FormatDn(again) == canonical && DnKey(again) == DnKey(dn));
    std::string normalized;
    FUZZ_CHECK(NormalizeDn(text, normalized) && normalized == canonical);
    CanonicalName(dn);
  }

  // A path's DN is canonical, and a formatted path reads back to the same server and DN.
  AdsPath path;
  if (SUCCEEDED(ParseAdsPath(text, path)) && !path.root_dse) {
    std::string normalized;
    FUZZ_CHECK(NormalizeDn(path.dn, normalized) && normalized == path.dn);
    AdsPath again;
    FUZZ_CHECK(SUCCEEDED(ParseAdsPath(FormatAdsPath(path.server, path.dn), again)));
    FUZZ_CHECK(again.dn == path.dn && again.root_dse == path.dn.empty());
    FUZZ_CHECK(again.server == path.server || (path.server.empty() && path.dn.empty()));
  }
  return 0;
}
