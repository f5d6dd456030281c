// The LDIF reader of the in-memory directory: an attribute line whose name LDIF could not write back is
// refused with its line number, and the list given is left as it was.

#include "platform/directory/ldif.h"

#include <gtest/gtest.h>

namespace qvnx::directory {
namespace {

TEST(Ldif, AttributeNamesAreDescriptionsOrTheLineIsRefused) {
  struct Row {
    const char* line;
    bool taken;
  } rows[] = {
      {"cn: x", true},
      {"cn;lang-en: x", true},
      {"2.5.4.3: x", true},
      {"proxy-Addresses: x", true},
      {"\t l: x", false},
      {"a b: x", false},
      {"x\x01y: x", false},
      {"-cn: x", false},
  };
  for (const Row& r : rows) {
    std::vector<Entry> entries(1);
    entries[0].dn = "CN=untouched";
    std::string error;
    const bool ok = ParseLdif(std::string("dn: CN=a,DC=test\n") + r.line + "\n", entries, error);
    EXPECT_EQ(ok, r.taken) << r.line;
    if (!ok) {
      EXPECT_EQ(error, "line 2: bad attribute name") << r.line;
      EXPECT_EQ(entries.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace qvnx::directory
