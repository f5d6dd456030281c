// The address book over an in-memory directory: containers, entries, name resolution, proxy lookup
// and recipient preparation.

#include "platform/mapi/address_book.h"

#include <gtest/gtest.h>

#include "platform/mapi/tests/gateway_fixture.h"

namespace qvnx::mapi::testing {
namespace {

// The explicit length of 16 keeps the zero byte in the middle; construction from the pointer alone
// would stop there.
const std::string kExchangeProvider("\xDC\xA7\x40\xC8\xC0\x42\x10\x1A\xB4\xB9\x08\x00\x2B\x2F\xE1\x82", 16);

// Fills the source with entries that each serve particular cases below, then opens the address
// book that the tests share. The names, aliases and empty fields are chosen to collide or to be
// left out, so a change to one entry can change the expected result of several tests.
class AddressBookTest : public GatewayTest {
 protected:
  void SetUp() override {
    // Must come first, because source_ and session_ belong to the base fixture.
    GatewayTest::SetUp();
    source_->Add({AbEntryKind::kUser, "Ann Smith", "/o=Org/ou=Site/cn=Recipients/cn=ann", "ann", "ann@org.example",
                  {"SMTP:ann@org.example", "smtp:ann.smith@org.example", "X400:c=US;a= ;p=Org;s=Smith"}});
    // Shares the prefix "Ann" with Ann Smith, which makes "Ann" ambiguous while "Anna" still finds
    // one entry. The alias is not a prefix of either name.
    source_->Add({AbEntryKind::kUser, "Anna Berg", "/o=Org/ou=Site/cn=Recipients/cn=anna", "aberg", "", {}});
    source_->Add({AbEntryKind::kContact, "Pager One", "/o=Org/ou=Site/cn=Recipients/cn=pager1", "pager1", "",
                  {"PAGE:A/5551212/SNPP/1", "smtp:pager1@org.example"}});
    // This entry and the next differ in name only by case, so an exact search that ignores case
    // finds both.
    source_->Add({AbEntryKind::kContact, "Twin", "/o=Org/cn=twin1", "", "", {}});
    source_->Add({AbEntryKind::kContact, "twin", "/o=Org/cn=twin2", "", "", {}});
    // Has no legacy DN, so name resolution must act as if the entry were not there.
    source_->Add({AbEntryKind::kUser, "No Exchange Address", "", "", "", {}});
    ASSERT_EQ(session_->OpenAddressBook(AB_NO_DIALOG, ab_), S_OK);
  }
  std::shared_ptr<AddrBook> ab_;
};

// Walks the path a client takes without knowing the list's entry id: the empty id opens the root,
// its hierarchy table is filtered to one row, and that row's entry id opens the container.
TEST_F(AddressBookTest, GlobalAddressListIsFoundThroughTheRootHierarchy) {
  uint32_t type = 0;
  std::shared_ptr<MapiObject> root;
  ASSERT_EQ(ab_->OpenEntry("", MAPI_DEFERRED_ERRORS, type, root), S_OK);
  ASSERT_EQ(type, MAPI_ABCONT);
  std::shared_ptr<Table> hierarchy;
  ASSERT_EQ(dynamic_cast<ABContainer&>(*root).GetHierarchyTable(CONVENIENT_DEPTH | MAPI_DEFERRED_ERRORS, hierarchy), S_OK);
  uint32_t all = 0;
  ASSERT_EQ(hierarchy->GetRowCount(0, all), S_OK);
  // With only one row in the table, the single result below would prove nothing about the
  // restriction.
  EXPECT_GT(all, 1u) << "the restriction has something to leave out";
  Restriction r{{PropValue::Binary(PR_AB_PROVIDER_ID, kExchangeProvider), PropValue::Long(PR_EMS_AB_CONTAINERID, 0)}};
  // The restriction tests two tags that are not among the columns, so the table has to load them
  // for the match and still return PR_ENTRYID alone.
  std::vector<PropTag> cols = {PR_ENTRYID};
  RowSet rows;
  ASSERT_EQ(HrQueryAllRows(*hierarchy, &cols, &r, 0, rows), S_OK);
  ASSERT_EQ(rows.size(), 1u);
  // A missing column would come back as an error value under another tag, and its string must not
  // be used as an entry id.
  ASSERT_EQ(rows[0][0].tag, PR_ENTRYID);
  std::shared_ptr<MapiObject> gal;
  ASSERT_EQ(ab_->OpenEntry(rows[0][0].s, MAPI_DEFERRED_ERRORS, type, gal), S_OK);
  EXPECT_EQ(type, MAPI_ABCONT);
  PropList p;
  // S_OK also shows that both properties exist, since a missing one turns the result into
  // MAPI_W_ERRORS_RETURNED, as the one-off entry below shows.
  ASSERT_EQ(gal->GetProps({PR_DISPLAY_NAME, PR_EMS_AB_CONTAINERID}, 0, p), S_OK);
  EXPECT_EQ(p[0].s, "Global Address List");
}

TEST_F(AddressBookTest, EntriesOpenWithTheirDirectoryProperties) {
  // Upper case on purpose: the stored DN is in mixed case, and PR_EMAIL_ADDRESS must return the
  // stored spelling, not the one in the id.
  EntryId ann = MakeDirectoryEntryId(DT_MAILUSER, "/O=ORG/OU=SITE/CN=RECIPIENTS/CN=ANN");
  uint32_t type = 0;
  std::shared_ptr<MapiObject> obj;
  ASSERT_EQ(ab_->OpenEntry(ann, 0, type, obj), S_OK) << "legacy DNs compare without case";
  EXPECT_EQ(type, MAPI_MAILUSER);
  PropList p;
  ASSERT_EQ(obj->GetProps({PR_DISPLAY_NAME, PR_ADDRTYPE, PR_EMAIL_ADDRESS, PR_SMTP_ADDRESS, PR_EMS_AB_PROXY_ADDRESSES,
                           PR_SEARCH_KEY, PR_ACCOUNT},
                          0, p),
            S_OK);
  EXPECT_EQ(p[0].s, "Ann Smith");
  EXPECT_EQ(p[1].s, "EX");
  EXPECT_EQ(p[2].s, "/o=Org/ou=Site/cn=Recipients/cn=ann");
  EXPECT_EQ(p[3].s, "ann@org.example");
  EXPECT_EQ(p[4].mv.size(), 3u);
  EXPECT_EQ(p[5].s, MakeSearchKey("EX", "/o=Org/ou=Site/cn=Recipients/cn=ann"));
  EXPECT_EQ(p[6].s, "ann");

  EntryId one_off;
  ASSERT_EQ(ab_->CreateOneOff("Dev", "PAGE", "A/1/X", MAPI_SEND_NO_RICH_INFO, one_off), S_OK);
  ASSERT_EQ(ab_->OpenEntry(one_off, 0, type, obj), S_OK);
  // A one-off entry carries its own name, type and address but has no directory proxies. The call
  // therefore succeeds with a warning, and the last property comes back as an error value in its
  // place.
  ASSERT_EQ(obj->GetProps({PR_DISPLAY_NAME, PR_ADDRTYPE, PR_EMAIL_ADDRESS, PR_SEND_RICH_INFO, PR_EMS_AB_PROXY_ADDRESSES}, 0, p),
            MAPI_W_ERRORS_RETURNED);
  EXPECT_EQ(p[2].s, "A/1/X");
  EXPECT_FALSE(p[3].b());
  EXPECT_EQ(p[4].type(), PT_ERROR);

  // The two bad ids fail differently: this one is well formed but names nobody, while "junk" is
  // not an entry id at all.
  EXPECT_EQ(ab_->OpenEntry(MakeDirectoryEntryId(DT_MAILUSER, "/o=Org/cn=gone"), 0, type, obj), MAPI_E_NOT_FOUND);
  EXPECT_EQ(ab_->OpenEntry("junk", 0, type, obj), MAPI_E_UNKNOWN_ENTRYID);
  // The source's failure must reach the caller as it is and not be turned into "not found".
  source_->FailNextCalls(1, MAPI_E_END_OF_SESSION);
  EXPECT_EQ(ab_->OpenEntry(ann, 0, type, obj), MAPI_E_END_OF_SESSION);
}

TEST_F(AddressBookTest, ResolveNameExactAmbiguousAndUnresolved) {
  // A leading "=" asks for the whole display name, ignoring case. Without it a prefix of the name,
  // the alias or the SMTP address may match as well. resolved_dn is empty where the call is
  // expected to fail.
  struct Case {
    const char* label;
    std::string name;
    HRESULT want;
    std::string resolved_dn;
  } cases[] = {
      {"exact with =", "=Ann Smith", S_OK, "/o=Org/ou=Site/cn=Recipients/cn=ann"},
      {"exact ignores case", "=ann smith", S_OK, "/o=Org/ou=Site/cn=Recipients/cn=ann"},
      {"= does not match a prefix", "=Ann", MAPI_E_NOT_FOUND, ""},
      {"prefix of two names is ambiguous", "Ann", MAPI_E_AMBIGUOUS_RECIP, ""},
      {"prefix of one name", "Anna", S_OK, "/o=Org/ou=Site/cn=Recipients/cn=anna"},
      {"alias", "pager1", S_OK, "/o=Org/ou=Site/cn=Recipients/cn=pager1"},
      {"smtp address", "ann@org.example", S_OK, "/o=Org/ou=Site/cn=Recipients/cn=ann"},
      {"two entries, same name", "=Twin", MAPI_E_AMBIGUOUS_RECIP, ""},
      {"no such name", "=Nobody", MAPI_E_NOT_FOUND, ""},
      {"entries without a legacy DN are not offered", "=No Exchange Address", MAPI_E_NOT_FOUND, ""},
  };
  for (const Case& c : cases) {
    AdrList list = {{PropValue::String(PR_DISPLAY_NAME, c.name), PropValue::Long(PR_RECIPIENT_TYPE, MAPI_TO),
                     PropValue::Long(PR_RECIPIENT_NUMBER, 1)}};
    // ResolveName edits the list in place, so a copy is needed to show that a failure left it
    // alone.
    AdrList before = list;
    ASSERT_EQ(ab_->ResolveName(0, list), c.want) << c.label;
    if (FAILED(c.want)) {
      EXPECT_EQ(list, before) << "a failed resolution leaves the list: " << c.label;
      continue;
    }
    const PropList& e = list[0];
    EXPECT_EQ(Text(e, PR_EMAIL_ADDRESS), c.resolved_dn) << c.label;
    EXPECT_EQ(Text(e, PR_ADDRTYPE), "EX") << c.label;
    EXPECT_EQ(e[0].tag, PR_DISPLAY_NAME) << c.label;
    // In each successful case the typed text differs from the entry's display name ("Anna" against
    // "Anna Berg", for example), so an unchanged value means the name was not replaced.
    EXPECT_NE(e[0].s, c.name) << "the display name is the entry's: " << c.label;
    EXPECT_NE(FindProp(e, PR_ENTRYID), nullptr) << c.label;
    ASSERT_NE(FindProp(e, PR_RECIPIENT_TYPE), nullptr) << "other properties stay: " << c.label;
    ASSERT_NE(FindProp(e, PR_RECIPIENT_NUMBER), nullptr) << c.label;
  }
  // One bad name in a list fails the call and changes nothing.
  AdrList two = {{PropValue::String(PR_DISPLAY_NAME, "=Ann Smith")}, {PropValue::String(PR_DISPLAY_NAME, "=Nobody")}};
  AdrList before = two;
  EXPECT_EQ(ab_->ResolveName(0, two), MAPI_E_NOT_FOUND);
  // "=Ann Smith" resolves on its own in the table above, so equality here shows that the good
  // entry was not written before the bad one failed.
  EXPECT_EQ(two, before);
}

// Search keys ("TYPE:ADDRESS", upper-cased, with their terminating zero) looked up as proxy addresses
// in the global address list.
TEST_F(AddressBookTest, ProxyAddressLookupOnTheGlobalAddressList) {
  uint32_t type = 0;
  std::shared_ptr<MapiObject> obj;
  ASSERT_EQ(ab_->OpenEntry(GlobalAddressListEntryId(), 0, type, obj), S_OK);
  auto& gal = dynamic_cast<ABContainer&>(*obj);
  // The first three keys name a device proxy, a legacy DN and a secondary SMTP proxy. The last one
  // is a display name that would resolve as a name, yet it has to stay unresolved because the
  // lookup flag admits proxy addresses only.
  AdrList list = {
      {PropValue::String(PR_DISPLAY_NAME, MakeSearchKey("PAGE", "A/5551212/SNPP/1")), PropValue::Long(PR_RECIPIENT_TYPE, 1)},
      {PropValue::String(PR_DISPLAY_NAME, "EX:/O=ORG/OU=SITE/CN=RECIPIENTS/CN=ANN")},
      {PropValue::String(PR_DISPLAY_NAME, "SMTP:PAGER1@ORG.EXAMPLE")},
      {PropValue::String(PR_DISPLAY_NAME, "UNKNOWN:UNKNOWN")},
      {PropValue::String(PR_DISPLAY_NAME, "no colon")},
      {PropValue::String(PR_DISPLAY_NAME, "Ann Smith")},
  };
  std::vector<PropTag> tags = {PR_DISPLAY_NAME, PR_ADDRTYPE, PR_EMAIL_ADDRESS, PR_SEARCH_KEY, PR_ENTRYID};
  // Starts empty and is filled with one result for each list entry.
  std::vector<uint32_t> flags;
  ASSERT_EQ(gal.ResolveNames(&tags, EMS_AB_ADDRESS_LOOKUP, list, flags), S_OK);
  std::vector<uint32_t> want_flags = {MAPI_RESOLVED, MAPI_RESOLVED, MAPI_RESOLVED, MAPI_UNRESOLVED, MAPI_UNRESOLVED,
                                      MAPI_UNRESOLVED};
  EXPECT_EQ(flags, want_flags);
  EXPECT_EQ(list[0][0].s, "Pager One");
  EXPECT_EQ(list[0][2].s, "/o=Org/ou=Site/cn=Recipients/cn=pager1");
  // Five tags were requested and fill positions 0 to 4, so the entry's own property comes at 5.
  EXPECT_EQ(list[0][5].tag, PR_RECIPIENT_TYPE) << "the requested tags come first, then the entry's own";
  EXPECT_EQ(list[1][0].s, "Ann Smith");
  EXPECT_EQ(list[2][0].s, "Pager One") << "lower-case secondary proxies match too";
  EXPECT_EQ(list[3][0].s, "UNKNOWN:UNKNOWN") << "unresolved entries stay";

  // Without the lookup flag the names resolve as names; entries already resolved are skipped.
  flags = {MAPI_RESOLVED};
  // flags starts with one value for two entries: the first is skipped as resolved, and the second
  // is treated as unresolved and gets its flag appended. An ambiguous name is reported through its
  // flag with S_OK here, whereas AddrBook::ResolveName fails the call.
  AdrList names = {{PropValue::String(PR_DISPLAY_NAME, "skip me")}, {PropValue::String(PR_DISPLAY_NAME, "=twin")}};
  ASSERT_EQ(gal.ResolveNames(nullptr, 0, names, flags), S_OK);
  EXPECT_EQ(flags, (std::vector<uint32_t>{MAPI_RESOLVED, MAPI_AMBIGUOUS}));
  EXPECT_EQ(names[0][0].s, "skip me");
  source_->FailNextCalls(1, E_FAIL);
  // Flags left from the previous call would mark the first entry as resolved; cleared, they make
  // every entry count as still to be looked up.
  flags.clear();
  EXPECT_EQ(gal.ResolveNames(&tags, EMS_AB_ADDRESS_LOOKUP, list, flags), E_FAIL);
}

// Runs four kinds of entry through one call: a directory contact with an outdated name, a one-off,
// an entry whose id is an error value, and an id that the directory does not know.
TEST_F(AddressBookTest, PrepareRecipsPutsRequestedTagsFirst) {
  // The checks below use positions in this list: 5 is PR_SEND_RICH_INFO, 6 PR_RESPONSIBILITY, 7
  // PR_RECIPIENT_NUMBER and 10 the proxy addresses. A new tag has to go at the end or those
  // indexes shift.
  const std::vector<PropTag> tags = {PR_DISPLAY_NAME,      PR_ADDRTYPE,       PR_EMAIL_ADDRESS,
                                     PR_SEARCH_KEY,        PR_ENTRYID,        PR_SEND_RICH_INFO,
                                     PR_RESPONSIBILITY,    PR_RECIPIENT_NUMBER, PR_ORIGINAL_DISPLAY_NAME,
                                     PR_ORIGINAL_ENTRYID,  PR_EMS_AB_PROXY_ADDRESSES};
  EntryId pager = MakeDirectoryEntryId(DT_REMOTE_MAILUSER, "/o=Org/ou=Site/cn=Recipients/cn=pager1");
  EntryId one_off = MakeOneOffEntryId({"Bob", "SMTP", "bob@x.example", false});
  AdrList list = {
      {PropValue::Binary(PR_ENTRYID, pager), PropValue::Long(PR_RECIPIENT_TYPE, 1), PropValue::Bool(PR_RESPONSIBILITY, false),
       PropValue::String(PR_DISPLAY_NAME, "stale name")},
      {PropValue::Binary(PR_ENTRYID, one_off), PropValue::Long(PR_RECIPIENT_NUMBER, 3)},
      {PropValue::Error(PR_ENTRYID)},  // an originator that is missing
      {PropValue::Binary(PR_ENTRYID, MakeDirectoryEntryId(DT_MAILUSER, "/o=Org/cn=gone")),
       PropValue::String(PR_DISPLAY_NAME, "Gone")},
  };
  AdrList before = list;
  // The failing call comes first and the same list is used again, so the second call also depends
  // on the first having left it intact.
  source_->FailNextCalls(1, MAPI_E_END_OF_SESSION);
  ASSERT_EQ(ab_->PrepareRecips(0, tags, list), MAPI_E_END_OF_SESSION);
  EXPECT_EQ(list, before) << "a failed call changes nothing";
  ASSERT_EQ(ab_->PrepareRecips(0, tags, list), S_OK) << "the next call works again";

  const PropList& p = list[0];
  ASSERT_GE(p.size(), tags.size());
  // Only the property ids are compared, because a tag without a value keeps its position but has
  // its type replaced by PT_ERROR.
  for (size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(PROP_ID(p[i].tag), PROP_ID(tags[i])) << "position " << i;
  EXPECT_EQ(p[0].s, "Pager One") << "the directory's value wins";
  EXPECT_EQ(p[1].s, "EX");
  EXPECT_FALSE(p[5].b()) << "a contact gets no rich information";
  EXPECT_EQ(p[6].tag, PR_RESPONSIBILITY) << "the entry's own value fills a tag the directory lacks";
  EXPECT_EQ(p[7].tag, PROP_TAG(PT_ERROR, PROP_ID(PR_RECIPIENT_NUMBER)));
  EXPECT_EQ(p[7].l, MAPI_E_NOT_FOUND);
  EXPECT_EQ(p[10].mv, (std::vector<std::string>{"PAGE:A/5551212/SNPP/1", "smtp:pager1@org.example"}));
  // Eleven tags plus one: of the entry's four properties, the entry id, responsibility and display
  // name are already among the tags, which leaves only PR_RECIPIENT_TYPE to follow.
  EXPECT_EQ(p.size(), tags.size() + 1) << "then the entry's other properties";
  EXPECT_EQ(p.back().tag, PR_RECIPIENT_TYPE);

  EXPECT_EQ(list[1][0].s, "Bob");
  EXPECT_EQ(list[1][1].s, "SMTP");
  // This entry brought its own recipient number, so position 7 holds a value here and an error in
  // the first entry.
  EXPECT_EQ(list[1][7].l, 3);
  EXPECT_FALSE(list[1][5].b());
  EXPECT_EQ(list[1][10].type(), PT_ERROR);
  EXPECT_EQ(list[2], before[2]) << "an entry without an entry id stays as it is";
  EXPECT_EQ(list[3][0].s, "Gone") << "an unknown entry keeps its own values";
  // The requested tags are laid out even for an unknown entry; what neither the directory nor the
  // entry can supply becomes an error value.
  EXPECT_EQ(list[3][1].type(), PT_ERROR);
}

}  // namespace
}  // namespace qvnx::mapi::testing
