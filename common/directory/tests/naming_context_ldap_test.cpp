/*
 * Runs both naming context readers against a real LDAP server, first running and then stopped.
 */
#include <gtest/gtest.h>

#include "common/directory/naming_context.h"
#include "tests/support/slapd_fixture.h"

namespace {

class NamingContextLdapTest : public qvnx::testing::SlapdFixture {};

TEST_F(NamingContextLdapTest, ReadFromTheServersRootEntry) {
  std::string text;
  ASSERT_EQ(GetDefaultNamingContext(text), S_OK);
  EXPECT_EQ(text, qvnx::testing::kTestDomainDn);
  // Both reads are expected to give the same name, so without clearing, a second call that wrote
  // nothing would still pass.
  text.clear();
  ASSERT_EQ(GetConfigurationNamingContext(text), S_OK);
  EXPECT_EQ(text, qvnx::testing::kTestDomainDn) << "without its CN=Configuration part";
}

TEST_F(NamingContextLdapTest, NoServerNoText) {
  slapd().Stop();
  std::string text = "kept";
  EXPECT_TRUE(FAILED(GetDefaultNamingContext(text)));
  EXPECT_TRUE(FAILED(GetConfigurationNamingContext(text)));
  EXPECT_EQ(text, "kept");
}

}  // namespace
