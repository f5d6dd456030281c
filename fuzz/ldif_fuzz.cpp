// LDIF files loaded into the in-memory directory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/base/base64.h"
#include "platform/base/cp1252.h"
#include "platform/directory/dn.h"
#include "platform/directory/ldif.h"

using namespace qvnx::directory;
using qvnx::base::AnsiToUtf8;
using qvnx::base::Base64Encode;

namespace {

// The entries as LDIF, every text in base64 so that no byte of it can be taken for LDIF syntax.
std::string WriteLdif(const std::vector<Entry>& entries) {
  std::string out = "version: 1\n";
  for (const Entry& e : entries) {
    out += "\ndn:: " + Base64Encode(AnsiToUtf8(e.dn)) + "\n";
    for (const Attribute& a : e.attributes) {
      for (const Value& v : a.values) {
        switch (v.type) {
          case ValueType::kInteger: out += a.name + ": " + std::to_string(v.number) + "\n"; break;
          case ValueType::kBoolean: out += a.name + ": " + (v.number ? "TRUE" : "FALSE") + "\n"; break;
          case ValueType::kOctets: out += a.name + ":: " + Base64Encode(v.text) + "\n"; break;
          default: out += a.name + ":: " + Base64Encode(AnsiToUtf8(v.text)) + "\n"; break;
        }
      }
    }
  }
  return out;
}

bool SameEntries(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].dn != b[i].dn || a[i].attributes.size() != b[i].attributes.size()) return false;
    for (size_t j = 0; j < a[i].attributes.size(); ++j) {
      const Attribute& x = a[i].attributes[j];
      const Attribute& y = b[i].attributes[j];
      if (x.name != y.name || x.values != y.values) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<Entry> entries(1);
  entries[0].dn = "CN=untouched";
  std::string error;
  if (!ParseLdif(text, entries, error)) {
    // A failure names its line and leaves the caller's list as it was.
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
    FUZZ_CHECK(entries.size() == 1 && entries[0].dn == "CN=untouched");
    return 0;
  }
  bool writable = true;
  for (const Entry& e : entries) {
    std::string normalized;
    FUZZ_CHECK(NormalizeDn(e.dn, normalized) && normalized == e.dn);
    for (const Attribute& a : e.attributes) {
      FUZZ_CHECK(!a.name.empty() && a.name.find(':') == std::string::npos);
      // A line folded onto a blank line can make a name that begins with "#", which LDIF cannot write.
      writable = writable && a.name[0] != '#';
    }
  }
  if (!writable) return 0;
  // What was read, written again, reads back the same.
  std::vector<Entry> again;
  FUZZ_CHECK(ParseLdif(WriteLdif(entries), again, error));
  FUZZ_CHECK(SameEntries(entries, again));
  return 0;
}
