#include <gtest/gtest.h>

#include "common/directory/parent_container.h"

namespace {

// The container is the name without its first relative name, written canonically, whether the name is
// a plain one or holds escapes, quotes or several values in its first part.
TEST(ParentDnOf, DropsTheFirstRelativeName) {
  struct Case {
    std::string dn, want;
  };
  const Case cases[] = {
      {"CN=Device 1,CN=Field,DC=quorvane,DC=test", "CN=Field,DC=quorvane,DC=test"},
      {"cn=Device 1,cn=Field,dc=quorvane,dc=test", "CN=Field,DC=quorvane,DC=test"},
      {"CN=Smith\\, Ann,CN=Users,DC=x", "CN=Users,DC=x"},
      {"CN=\"Smith, Ann\",CN=Users,DC=x", "CN=Users,DC=x"},
      {"CN=a+SN=b,OU=Sales\\+Support,DC=x", "OU=Sales\\+Support,DC=x"},
      {"CN=a,DC=x", "DC=x"},
  };
  for (const Case& c : cases) {
    std::string container = "old";
    ASSERT_TRUE(ParentDnOf(c.dn, container)) << c.dn;
    EXPECT_EQ(container, c.want) << c.dn;
  }
  for (const char* noParent : {"DC=x", "CN=a\\,DC=x", "", "CN=a,"}) {
    std::string container = "old";
    EXPECT_FALSE(ParentDnOf(noParent, container)) << noParent;
    EXPECT_EQ(container, "old");
  }
}

}  // namespace
