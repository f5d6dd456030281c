/*
 * Holds the checks that the in-memory and slapd tests of the directory address source have in
 * common, so both back ends must give the same answers. The caller first loads its directory,
 * including the entries from ExtraEntriesLdif, and then runs CheckDirectorySource. That function
 * queries the source directly by name, proxy address and legacy DN, and afterwards goes through a
 * profile, a session and its address book to show that the same data arrives there.
 */
#include "platform/mapi/tests/directory_source_cases.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/strings.h"
#include "platform/mapi/directory_address_source.h"
#include "platform/mapi/prop_tags.h"
#include "platform/mapi/session.h"

namespace qvnx::mapi::testing {

namespace {

constexpr char kPagerOneDn[] = "/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=pager1";
// Written without the "PAGE:" prefix, because FindByProxy takes the type and the address as
// separate arguments.
constexpr char kPagerOneProxy[] = "A/TAP:5551212:1200::0:80/1234567///80/1/5/ffffff/ffffff";
constexpr char kAliceDn[] = "/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=alice";

// Sorts the names so that the checks do not depend on the order in which a directory returns
// entries. Expected lists must therefore be in sorted order too.
std::vector<std::string> Names(const std::vector<AbEntry>& entries) {
  std::vector<std::string> names;
  for (const AbEntry& e : entries) names.push_back(e.display_name);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Pager Oneida shares the prefix "Pager On" with Pager One, which makes that text ambiguous and
// shows that an exact search for "Pager One" does not take in longer names. Paging Team supplies a
// group and an alias, "team", that its display name does not start with. The empty line separates
// the two LDIF records.
std::string ExtraEntriesLdif() {
  return "dn: CN=Pager Oneida,CN=Users,DC=quorvane,DC=test\n"
         "objectClass: contact\n"
         "cn: Pager Oneida\n"
         "displayName: Pager Oneida\n"
         "mailNickname: oneida\n"
         "proxyAddresses: PAGE:A/SNPP:pager.example:444/99///80/1/5/ffffff/ffffff\n"
         "legacyExchangeDN: /o=First Organization/ou=First Administrative Group/cn=Recipients/cn=oneida\n"
         "\n"
         "dn: CN=Paging Team,CN=Users,DC=quorvane,DC=test\n"
         "objectClass: group\n"
         "cn: Paging Team\n"
         "displayName: Paging Team\n"
         "mailNickname: team\n"
         "mail: team@quorvane.test\n"
         "proxyAddresses: SMTP:team@quorvane.test\n"
         "legacyExchangeDN: /o=First Organization/ou=First Administrative Group/cn=Recipients/cn=team\n";
}

void CheckDirectorySource() {
  std::shared_ptr<AddressSource> source = MakeDirectoryAddressSource();
  std::vector<AbEntry> found;

  // The last two names contain LDAP filter syntax. Taken as part of a filter, "*" would match any
  // name; as plain text it matches nobody, so both cases expect an empty list and still S_OK.
  struct NameCase {
    const char* label;
    std::string name;
    bool exact;
    std::vector<std::string> want;
  } name_cases[] = {
      {"exact", "Alice Admin", true, {"Alice Admin"}},
      {"exact ignores case", "alice admin", true, {"Alice Admin"}},
      {"exact is not a prefix", "Pager One", true, {"Pager One"}},
      {"ambiguous-name match", "Pager On", false, {"Pager One", "Pager Oneida"}},
      {"ambiguous-name match on the alias", "team", false, {"Paging Team"}},
      {"objects without a legacy DN are left out", "Bob Builder", true, {}},
      {"filter characters are plain text", "*", true, {}},
      {"filter characters in a name match", "Pager) (cn=*", false, {}},
  };
  for (const NameCase& c : name_cases) {
    // `found` is reused from case to case, so a case that expects nothing after one that found
    // something also shows that the source clears old results.
    ASSERT_EQ(source->FindByName(c.name, c.exact, found), S_OK) << c.label;
    EXPECT_EQ(Names(found), c.want) << c.label;
  }

  // Type and address are matched without case, since search keys are upper-cased while the
  // directory keeps its own spelling. The type "EX" is compared with the legacy DN instead of the
  // proxy addresses.
  struct ProxyCase {
    const char* label;
    std::string type, address;
    std::vector<std::string> want;
  } proxy_cases[] = {
      {"device proxy as a search key spells it (upper case)", "PAGE", base::ToUpper(kPagerOneProxy), {"Pager One"}},
      {"device proxy as stored", "page", kPagerOneProxy, {"Pager One"}},
      {"a prefix of a proxy is not a match", "PAGE", "A/TAP:5551212", {}},
      {"legacy DN", "EX", base::ToUpper(kPagerOneDn), {"Pager One"}},
      {"primary SMTP proxy", "SMTP", "ALICE@QUORVANE.TEST", {"Alice Admin"}},
      {"secondary SMTP proxy of a contact", "smtp", "pager1@quorvane.test", {"Pager One"}},
      {"unknown address", "SMTP", "nobody@quorvane.test", {}},
  };
  for (const ProxyCase& c : proxy_cases) {
    ASSERT_EQ(source->FindByProxy(c.type, c.address, found), S_OK) << c.label;
    EXPECT_EQ(Names(found), c.want) << c.label;
  }

  // The lookup uses the upper-case form, and the entry must still report its DN as stored.
  ASSERT_EQ(source->FindByLegacyDn(base::ToUpper(kAliceDn), found), S_OK);
  ASSERT_EQ(found.size(), 1u);
  // Refers into `found`, which the next search refills, so `alice` must not be used after that
  // call.
  const AbEntry& alice = found[0];
  EXPECT_EQ(alice.kind, AbEntryKind::kUser);
  EXPECT_EQ(alice.legacy_dn, kAliceDn);
  EXPECT_EQ(alice.alias, "alice");
  EXPECT_EQ(alice.smtp_address, "alice@quorvane.test");
  EXPECT_EQ(alice.proxy_addresses.size(), 2u);
  ASSERT_EQ(source->FindByName("Paging Team", true, found), S_OK);
  ASSERT_EQ(found.size(), 1u);
  // The kind follows the object class: Paging Team was loaded as a group, so it must not come back
  // as a user or a contact.
  EXPECT_EQ(found[0].kind, AbEntryKind::kGroup);
  ASSERT_EQ(source->FindByName("Pager One", true, found), S_OK);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, AbEntryKind::kContact);

  // A session's address book reads the directory unless told otherwise: the primary SMTP address of
  // a name, found the way a mail submission looks it up.
  UseAddressSource(nullptr);
  // The order matters: the library is initialised first, then the profile is created, and only
  // then can the logon name it.
  ASSERT_EQ(MAPIInitialize(0), S_OK);
  std::shared_ptr<ProfAdmin> admin;
  ASSERT_EQ(MAPIAdminProfiles(0, admin), S_OK);
  ASSERT_EQ(admin->CreateProfile("dir", "", 0), S_OK);
  std::shared_ptr<Session> session;
  ASSERT_EQ(MAPILogonEx("dir", "", 0, session), S_OK);
  std::shared_ptr<AddrBook> ab;
  ASSERT_EQ(session->OpenAddressBook(AB_NO_DIALOG, ab), S_OK);
  AdrList list = {{PropValue::String(PR_DISPLAY_NAME, "Alice Admin")}};
  ASSERT_EQ(ab->ResolveName(0, list), S_OK);
  // Resolution adds the entry id to the recipient, and that id is the only link from the name to
  // the directory entry opened next.
  const PropValue* id = FindProp(list[0], PR_ENTRYID);
  ASSERT_NE(id, nullptr);
  uint32_t type = 0;
  std::shared_ptr<MapiObject> entry;
  ASSERT_EQ(ab->OpenEntry(id->s, 0, type, entry), S_OK);
  PropList props;
  ASSERT_EQ(entry->GetProps({PR_EMS_AB_PROXY_ADDRESSES}, 0, props), S_OK);
  // Compares the whole list, so the order and the upper-case "SMTP:" that marks the primary
  // address must come through unchanged.
  EXPECT_EQ(props[0].mv, (std::vector<std::string>{"SMTP:alice@quorvane.test",
                                                   "X400:c=US;a= ;p=First Organizati;o=Exchange;s=Admin;g=Alice;"}));
  // The same text found two entries in the direct search above; the address book has to report
  // that as ambiguous and not choose one.
  AdrList ambiguous = {{PropValue::String(PR_DISPLAY_NAME, "Pager On")}};
  EXPECT_EQ(ab->ResolveName(0, ambiguous), MAPI_E_AMBIGUOUS_RECIP);
  MAPIUninitialize();
}

}  // namespace qvnx::mapi::testing
