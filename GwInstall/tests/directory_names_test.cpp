/*
 * Checks the pure string builders for directory names against literal results, without a directory
 * or a fixture. The expected texts share kSuffix, the tail from the Exchange container up to the
 * root domain, so that a case spells out only the part that its function adds. Separate tests
 * cover the escaping of separators inside names and the characters allowed in an address type.
 */
#include <gtest/gtest.h>

#include "GwInstall/directory_names.h"

namespace gwinstall {
namespace {

const std::string kRoot = "DC=a,DC=b";
// Starts with a comma because it is appended to the last name of a case; its end must agree with
// kRoot.
const std::string kSuffix = ",CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=a,DC=b";
// Globals of one file are initialised in the order of their definitions, so kRoot has to stay
// above this line.
const ExchangeNames kNames{kRoot, "Org", "AG", "RG", "SRV1"};

TEST(DirectoryNames, AreBuiltAsTheInstallerAndTheConnectorExpect) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {OrganizationSearchPath(kRoot), "LDAP://CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=a,DC=b"},
      {AdminGroupSearchPath(kRoot, "Org"), "LDAP://CN=Administrative Groups,CN=Org" + kSuffix},
      {RoutingGroupSearchPath(kRoot, "Org", "AG"),
       "LDAP://CN=Routing Groups,CN=AG,CN=Administrative Groups,CN=Org" + kSuffix},
      {ConnectorObjectName("SRV1"), "QuorvaneEXSRV1"},
      {ConnectionsContainerPath(kNames),
       "LDAP://CN=Connections,CN=RG,CN=Routing Groups,CN=AG,CN=Administrative Groups,CN=Org" + kSuffix},
      {GatewayObjectPath(kNames, "QuorvaneEXSRV1"),
       "LDAP://CN=QuorvaneEXSRV1,CN=Connections,CN=RG,CN=Routing Groups,CN=AG,CN=Administrative Groups,CN=Org" +
           kSuffix},
      {GatewayObjectRdns(kNames, "QuorvaneEXSRV1"),
       "CN=QuorvaneEXSRV1,CN=Connections,CN=RG,CN=Routing Groups,CN=AG,CN=Administrative Groups,CN=Org,CN=Microsoft "
       "Exchange,CN=Services,CN=Configuration"},
      {MessageTransferAgentName(kNames), "CN=Microsoft MTA,CN=SRV1,CN=Servers,CN=AG,CN=Administrative Groups,CN=Org" + kSuffix},
      {InformationStorePath(kNames),
       "LDAP://CN=InformationStore,CN=SRV1,CN=Servers,CN=AG,CN=Administrative Groups,CN=Org" + kSuffix},
      {StorageGroupPath(kNames, "SG"),
       "LDAP://CN=SG,CN=InformationStore,CN=SRV1,CN=Servers,CN=AG,CN=Administrative Groups,CN=Org" + kSuffix},
      {PrivateStoreName(kNames, "SG", "St"),
       "CN=St,CN=SG,CN=InformationStore,CN=SRV1,CN=Servers,CN=AG,CN=Administrative Groups,CN=Org" + kSuffix},
      {DefaultStoreName(kNames),
       "CN=Mailbox Store (SRV1),CN=First Storage Group,CN=InformationStore,CN=SRV1,CN=Servers,CN=AG,"
       "CN=Administrative Groups,CN=Org" + kSuffix},
      {LegacyConnectorName(kNames, "QuorvaneEXSRV1"), "/o=Org/ou=AG/cn=Configuration/cn=Connections/cn=QuorvaneEXSRV1"},
      {TemplateContainerPath(kRoot, "Org", "409"), "LDAP://CN=409,CN=Address-Templates,CN=Addressing,CN=Org" + kSuffix},
      {AddressTemplatePath(kRoot, "Org", "409", "SMS"),
       "LDAP://CN=SMS,CN=409,CN=Address-Templates,CN=Addressing,CN=Org" + kSuffix},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(DirectoryNames, NamesWithSeparatorsStayOneValue) {
  // A comma or a plus sign would end a value inside a distinguished name, so "Org, Inc" has to
  // come out as "Org\, Inc" and "A+G" as "A\+G"; the doubled backslashes below are C++ escapes for
  // one.
  ExchangeNames odd{kRoot, "Org, Inc", "A+G", "RG", "SRV1"};
  EXPECT_EQ(AdminGroupSearchPath(kRoot, "Org, Inc"), "LDAP://CN=Administrative Groups,CN=Org\\, Inc" + kSuffix);
  EXPECT_EQ(ConnectionsContainerPath(odd),
            "LDAP://CN=Connections,CN=RG,CN=Routing Groups,CN=A\\+G,CN=Administrative Groups,CN=Org\\, Inc" + kSuffix);
  // The legacy name is no DN: it keeps the names as they are.
  EXPECT_EQ(LegacyConnectorName(odd, "X"), "/o=Org, Inc/ou=A+G/cn=Configuration/cn=Connections/cn=X");
}

TEST(DirectoryNames, AnAddressTypeHoldsLettersDigitsHyphensAndUnderscoresOnly) {
  for (const char* good : {"PAGE", "SMS", "X400", "page", "PAGE-2", "SMS_A"}) EXPECT_TRUE(IsValidAddressType(good)) << good;
  // The bad values include the empty string, separators of paths and distinguished names, a tab
  // and a byte outside ASCII. The escape \xC4 ends before the G, which is no hexadecimal digit, so
  // it yields the single byte 0xC4.
  for (const char* bad : {"", "PA(GE*)", "PA:GE", "PA;GE", "PA GE", "../x", "PA/GE", "PA\\GE", "PA,GE", "PA=GE",
                          "PA\xC4GE", "PA\tGE"}) {
    EXPECT_FALSE(IsValidAddressType(bad)) << bad;
  }
}

}  // namespace
}  // namespace gwinstall
