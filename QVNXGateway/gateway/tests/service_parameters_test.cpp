// The mode chosen by the service name, the readers of the service's registry values, and the
// organisation taken from SiteDN.

#include <gtest/gtest.h>

#include <functional>

#include "QVNXGateway/gateway/gateway_mode.h"
#include "QVNXGateway/gateway/service_parameters.h"
#include "QVNXGateway/gateway/x400_address.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::registry::Hive;
using qvnx::registry::RegKey;

// The table compares addresses, so GatewayModeForService has to return the shared mode objects
// themselves, not copies. Names match whole and without case: "quorvanesv" is standalone, while
// "QuorvaneSV2" and the empty name fall back to Exchange.
TEST(GatewayMode, ServiceNameChoosesTheMode) {
  struct Case {
    const char* name;
    const GatewayMode* want;
  } cases[] = {
      {"QuorvaneSV", &kStandaloneMode}, {"quorvanesv", &kStandaloneMode}, {"QUORVANESV", &kStandaloneMode},
      {"QuorvaneEX", &kExchangeMode},   {"QuorvaneSV2", &kExchangeMode},  {"", &kExchangeMode},
  };
  for (const Case& c : cases) EXPECT_EQ(&GatewayModeForService(c.name), c.want) << c.name;

  // The lookups above choose nothing: the current mode is still the initial one, which also needs
  // no earlier test in this process to have left another mode selected.
  EXPECT_EQ(&GetGatewayMode(), &kExchangeMode) << "the initial mode";
  EXPECT_FALSE(SelectGatewayMode("quorvanesv").ExchangeMode);
  EXPECT_EQ(GetGatewayMode().ParametersKey(), "SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Parameters");
  EXPECT_EQ(GetGatewayMode().PreferencesKey(), "SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Preferences");
  EXPECT_EQ(GetGatewayMode().ConfigurationKey(), "SYSTEM\\CurrentControlSet\\Services\\QuorvaneSV\\Configuration");
  EXPECT_STREQ(GetGatewayMode().LogNamePrefix, "QVSV");
  EXPECT_STREQ(GetGatewayMode().DisplayName, "Quorvane/sv");
  // An unknown name selects Exchange rather than keeping the standalone mode chosen above. It also
  // leaves the process-wide mode as the test found it.
  EXPECT_TRUE(SelectGatewayMode("Other").ExchangeMode);
  EXPECT_EQ(GetGatewayMode().ParametersKey(), "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters");
  EXPECT_STREQ(GetGatewayMode().LogNamePrefix, "QVNX");
}

// The cases share one service key and run in order, each building on the values written before it.
// The first reads need "HomeDSA" to be absent, the third writes it with the wrong type, and the
// fourth overwrites it with the right one and reads it through "svc", which shows that the service
// name is matched without case.
TEST(ServiceParameters, HomeDsaAndImagePathNeedTheirTypes) {
  qvnx::testing::TempRoot root;
  RegKey service;
  ASSERT_EQ(service.Create(Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\Svc"), ERROR_SUCCESS);
  RegKey params;
  ASSERT_EQ(service.CreateSubKey("Parameters", params), ERROR_SUCCESS);

  // The length 9 in the zero-byte case covers "SRV1", the zero and "junk", so the stored value
  // really holds text after the zero that the reader has to drop.
  struct Case {
    const char* label;
    std::function<void()> arrange;
    std::function<HRESULT(std::string&)> read;
    HRESULT want;
    std::string want_value;
  } cases[] = {
      {"no HomeDSA", [] {}, [](std::string& v) { return GetHomeDSA("Svc", v); },
       HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ""},
      {"no such service", [] {}, [](std::string& v) { return GetHomeDSA("Nothing", v); },
       HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ""},
      {"HomeDSA as REG_EXPAND_SZ",
       [&] { EXPECT_EQ(params.SetString("HomeDSA", "SRV1", qvnx::registry::REG_EXPAND_SZ), ERROR_SUCCESS); },
       [](std::string& v) { return GetHomeDSA("Svc", v); }, E_FAIL, ""},
      {"HomeDSA ends at a zero byte",
       [&] { EXPECT_EQ(params.SetString("HomeDSA", std::string("SRV1\0junk", 9)), ERROR_SUCCESS); },
       [](std::string& v) { return GetHomeDSA("svc", v); }, S_OK, "SRV1"},
      {"ImagePath as REG_SZ", [&] { EXPECT_EQ(service.SetString("ImagePath", "\"/p/qvnxgateway\""), ERROR_SUCCESS); },
       [](std::string& v) { return GetServiceImagePath("Svc", v); }, E_FAIL, ""},
      {"ImagePath",
       [&] {
         EXPECT_EQ(service.SetString("ImagePath", "\"/p/qvnxgateway\"", qvnx::registry::REG_EXPAND_SZ), ERROR_SUCCESS);
       },
       [](std::string& v) { return GetServiceImagePath("Svc", v); }, S_OK, "\"/p/qvnxgateway\""},
  };
  for (const Case& c : cases) {
    c.arrange();
    // Starting from "stale" proves that the readers empty their output on failure: the failing
    // cases expect an empty string, not the old text.
    std::string value = "stale";
    EXPECT_EQ(c.read(value), c.want) << c.label;
    EXPECT_EQ(value, c.want_value) << c.label;
  }
}

// The organisation ends at the first "/ou=", so "/o=A/ou=B/ou=C" gives "A", and an empty
// organisation still succeeds. Prefixes are compared with case and have to stand at the very
// start, which is why "/O=Org/ou=Site" and "x/o=Org/ou=Site" fail.
TEST(ServiceParameters, OrganizationFromSiteDN) {
  struct Case {
    const char* site_dn;
    HRESULT want;
    const char* want_org;
  } cases[] = {
      {"/o=Org/ou=Site", S_OK, "Org"},
      {"/o=First Organization/ou=First Administrative Group", S_OK, "First Organization"},
      {"/o=/ou=Site", S_OK, ""},
      {"/o=A/ou=B/ou=C", S_OK, "A"},
      {"/o=Org", E_FAIL, ""},
      {"/O=Org/ou=Site", E_FAIL, ""},
      {"x/o=Org/ou=Site", E_FAIL, ""},
      {"/ou=Site", E_FAIL, ""},
      {"", E_FAIL, ""},
  };
  for (const Case& c : cases) {
    std::string org;
    EXPECT_EQ(OrganizationFromSiteDN(c.site_dn, org), c.want) << c.site_dn;
    EXPECT_EQ(org, c.want_org) << c.site_dn;
  }
  // The comma in "A,B" comes out escaped, so the organisation stays one CN component instead of
  // splitting the path into two.
  EXPECT_EQ(DefaultPolicyPath("A,B", "DC=x"),
            "LDAP://CN=Default Policy,CN=Recipient Policies,CN=A\\,B,CN=Microsoft Exchange,CN=Services,"
            "CN=Configuration,DC=x")
      << "the organisation cannot change the policy's name";
}

}  // namespace
