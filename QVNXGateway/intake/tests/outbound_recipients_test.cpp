// The recipients of an envelope from MTS-OUT rewritten as one-off addresses, the filter by address type,
// and the way back for the reports: each one-off address mapped to the directory entry it came from.

#include "QVNXGateway/intake/outbound_recipients.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVNXGateway/exchange/tests/exchange_fixture.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/intake/address_entries.h"
#include "QVNXGateway/intake/report_envelope.h"
#include "platform/mapi/entry_ids.h"

namespace {

using namespace exchange_testing;
using mapi::PropValue;

// The last cn is the alias given to AddUser for the same person. Rows and sender refer to
// directory entries by these names, so name and alias must change together.
const std::string kDeviceDn = "/o=Org/ou=Site/cn=Recipients/cn=pager1";
const std::string kUserDn = "/o=Org/ou=Site/cn=Recipients/cn=ann";

class OutboundRecipientsTest : public ExchangeTest {
 protected:
  // A fatal failure in the base SetUp returns from that function alone, so it is checked here
  // before the directory is filled.
  void SetUp() override {
    ExchangeTest::SetUp();
    if (HasFatalFailure()) return;
    AddUser("Pager One", "pager1", {"QVNX:A/SMTP:5551212@sms.example"});
    AddUser("Ann Admin", "ann", {"SMTP:ann@org.example"});
  }

  // A recipient row as the transfer agent writes it.
  static mapi::PropList DirectoryRow(const std::string& name, const std::string& dn, bool responsible = true,
                                     int32_t type = 1) {
    // Address and entry id carry the same directory name. The row has no search key, so a key
    // found on it later was written by the code under test.
    return {PropValue::String(mapi::PR_DISPLAY_NAME, name), PropValue::String(mapi::PR_ADDRTYPE, "EX"),
            PropValue::String(mapi::PR_EMAIL_ADDRESS, dn),
            PropValue::Binary(mapi::PR_ENTRYID, mapi::MakeDirectoryEntryId(mapi::DT_MAILUSER, dn)),
            PropValue::Bool(mapi::PR_RESPONSIBILITY, responsible), PropValue::Long(mapi::PR_RECIPIENT_TYPE, type)};
  }
  static mapi::PropList OneOffRow(const std::string& name, const std::string& type, const std::string& address,
                                  bool responsible = true) {
    // The entry id is packed from the same name, type and address as the columns, so the row
    // agrees with itself.
    return {PropValue::String(mapi::PR_DISPLAY_NAME, name), PropValue::String(mapi::PR_ADDRTYPE, type),
            PropValue::String(mapi::PR_EMAIL_ADDRESS, address),
            PropValue::Binary(mapi::PR_ENTRYID, mapi::MakeOneOffEntryId({name, type, address, false})),
            PropValue::Bool(mapi::PR_RESPONSIBILITY, responsible), PropValue::Long(mapi::PR_RECIPIENT_TYPE, 1)};
  }

  std::shared_ptr<mapi::Message> Envelope(const mapi::AdrList& rows) {
    // The sender has a name and an entry id but no address type or address. The values read back
    // after processing must therefore have been derived from the entry id.
    std::shared_ptr<mapi::Message> m = SavedMessage(
        *mts_out_, {PropValue::String(mapi::PR_MESSAGE_CLASS, "ENVELOPE.IPM"),
                    PropValue::String(mapi::PR_SENDER_NAME, "Ann Admin"),
                    PropValue::Binary(mapi::PR_SENDER_ENTRYID, mapi::MakeDirectoryEntryId(mapi::DT_MAILUSER, kUserDn))});
    // EXPECT is used because ASSERT cannot return from a function that yields a value.
    EXPECT_EQ(m->ModifyRecipients(0, rows), S_OK);
    return m;
  }

  static mapi::RowSet Rows(mapi::Message& m) {
    std::shared_ptr<mapi::Table> table;
    EXPECT_EQ(m.GetRecipientTable(0, table), S_OK);
    mapi::RowSet rows;
    EXPECT_EQ(mapi::HrQueryAllRows(*table, nullptr, nullptr, 0, rows), S_OK);
    return rows;
  }

  // The marker keeps an absent property apart from an empty one and shows up readably in a failed
  // comparison.
  static std::string Bytes(const mapi::PropList& props, mapi::PropTag tag) {
    const PropValue* v = mapi::FindProp(props, tag);
    return v != nullptr ? v->s : std::string("<missing>");
  }
};

// The three rows take different paths. Pager One gets the address of its proxy of the wanted type.
// Direct is already a one-off, and its lower-case "qvnx" passes the filter "QVNX" with its
// spelling kept. Ann has no such proxy and becomes a one-off of type EX; she stays because her
// responsibility is false.
TEST_F(OutboundRecipientsTest, RecipientsBecomeOneOffAddressesOfTheirProxyOrTheirOwnType) {
  std::shared_ptr<mapi::Message> envelope =
      Envelope({DirectoryRow("Pager One", kDeviceDn), OneOffRow("Direct", "qvnx", "A/TAP:5550000"),
                DirectoryRow("Ann Admin", kUserDn, false, 0)});
  ASSERT_EQ(ProcessOutboundRecipients(*GetGatewayAddressBook(), *envelope, "QVNX"), S_OK);

  const mapi::RowSet rows = Rows(*envelope);
  ASSERT_EQ(rows.size(), 3u);
  // Matched to the recipients by position, so the order must follow the rows given to Envelope.
  struct Want {
    const char* name;
    const char* type;
    std::string address;
  } wanted[] = {{"Pager One", "QVNX", "A/SMTP:5551212@sms.example"},
                {"Direct", "qvnx", "A/TAP:5550000"},
                {"Ann Admin", "EX", kUserDn}};
  // The index is safe for the three wanted entries because the size was asserted above.
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(wanted[i].name);
    EXPECT_EQ(Text(rows[i], mapi::PR_DISPLAY_NAME), wanted[i].name);
    EXPECT_EQ(Text(rows[i], mapi::PR_ADDRTYPE), wanted[i].type);
    EXPECT_EQ(Text(rows[i], mapi::PR_EMAIL_ADDRESS), wanted[i].address);
    EXPECT_EQ(Bytes(rows[i], mapi::PR_SEARCH_KEY), mapi::MakeSearchKey(wanted[i].type, wanted[i].address));
    mapi::OneOffAddress oneOff;
    // Ann's row must pass this as well: its type still reads EX, but its entry id is now a one-off
    // and no longer the directory's.
    ASSERT_TRUE(mapi::ParseOneOffEntryId(Bytes(rows[i], mapi::PR_ENTRYID), oneOff));
    EXPECT_EQ(oneOff.address, wanted[i].address);
    EXPECT_EQ(Long(rows[i], mapi::PR_RECIPIENT_TYPE), 1) << "type 0 is written back as 1";
    EXPECT_EQ(mapi::FindProp(rows[i], mapi::PR_EMS_AB_PROXY_ADDRESSES), nullptr);
  }
  // The sender became a one-off of its own type too, and the envelope was saved.
  mapi::PropList props;
  EXPECT_EQ(envelope->GetProps({mapi::PR_SENDER_ADDRTYPE, mapi::PR_SENDER_EMAIL_ADDRESS}, 0, props), S_OK);
  EXPECT_EQ(Text(props, mapi::PR_SENDER_ADDRTYPE), "EX");
  EXPECT_EQ(Text(props, mapi::PR_SENDER_EMAIL_ADDRESS), kUserDn);
  // Opening the message again by its entry id reads what was stored. Had the change not been
  // saved, the first row would still be of type EX.
  std::shared_ptr<mapi::Message> saved = OpenMessage(envelope->entry_id(), 0);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(Text(Rows(*saved)[0], mapi::PR_ADDRTYPE), "QVNX");
}

// A row is dropped when its responsibility is true and its type after the rewrite is not the
// wanted one. If that would leave no row, the call fails and the message keeps its list, as in the
// third case.
TEST_F(OutboundRecipientsTest, RecipientsOfAnotherTypeTheGatewayAnswersForAreDropped) {
  struct Case {
    const char* label;
    mapi::AdrList rows;
    HRESULT want;
    std::vector<std::string> kept;
  } cases[] = {
      {"one dropped, one kept", {OneOffRow("Mail", "SMTP", "x@example.com"), DirectoryRow("Pager One", kDeviceDn)},
       S_OK, {"Pager One"}},
      {"not responsible: kept whatever the type", {OneOffRow("Mail", "SMTP", "x@example.com", false)}, S_OK, {"Mail"}},
      {"all of another type", {OneOffRow("Mail", "SMTP", "x@example.com"), DirectoryRow("Ann Admin", kUserDn)},
       E_FAIL, {"Mail", "Ann Admin"}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs its own envelope, since the call rewrites the recipients in place.
    std::shared_ptr<mapi::Message> envelope = Envelope(c.rows);
    EXPECT_EQ(ProcessOutboundRecipients(*GetGatewayAddressBook(), *envelope, "QVNX"), c.want);
    std::vector<std::string> names;
    for (const mapi::PropList& row : Rows(*envelope)) names.push_back(Text(row, mapi::PR_DISPLAY_NAME));
    EXPECT_EQ(names, c.kept) << "a failure leaves the recipients as they were";
  }
}

// Directory names are held apart from the message and joined to its recipients by position. When
// the mail row comes first, the second and third rows are kept, and the name list has to shrink to
// the same two. Otherwise Pager One would be given the entry of the dropped row.
TEST_F(OutboundRecipientsTest, EachKeptRowKeepsItsOwnDirectoryName) {
  AddUser("Pager Two", "pager2", {"QVNX:A/SMTP:5552323@sms.example"});
  const std::string kDevice2Dn = "/o=Org/ou=Site/cn=Recipients/cn=pager2";
  const mapi::PropList mail = OneOffRow("Mail", "SMTP", "x@example.com");
  struct Case {
    const char* label;
    mapi::AdrList rows;
    std::vector<std::string> directoryNames;  // of the message's recipients, in order
  } cases[] = {
      {"dropped row first", {mail, DirectoryRow("Pager One", kDeviceDn), DirectoryRow("Pager Two", kDevice2Dn)},
       {kDeviceDn, kDevice2Dn}},
      {"dropped row between", {DirectoryRow("Pager One", kDeviceDn), mail, DirectoryRow("Pager Two", kDevice2Dn)},
       {kDeviceDn, kDevice2Dn}},
      {"two dropped rows", {mail, mail, DirectoryRow("Pager Two", kDevice2Dn)}, {kDevice2Dn}},
      {"none dropped", {DirectoryRow("Pager Two", kDevice2Dn), DirectoryRow("Pager One", kDeviceDn)},
       {kDevice2Dn, kDeviceDn}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MessageList messages(nullptr, nullptr);
    std::shared_ptr<mapi::Message> envelope = Envelope(c.rows);
    // The names are taken before the rewrite, which replaces each directory name in the row with
    // the device address.
    ASSERT_EQ(messages.SetDNList(*envelope), 0);
    std::vector<size_t> kept;
    ASSERT_EQ(ProcessOutboundRecipients(*GetGatewayAddressBook(), *envelope, "QVNX", &kept), S_OK);
    // This has to come before AddMessage, which pairs the names with the recipients that are left.
    messages.KeepDNListRows(kept);
    MessageRecord* message = messages.AddMessage(envelope, envelope->entry_id(), "ENVELOPE.IPM");
    ASSERT_NE(message, nullptr);
    std::vector<std::string> names;
    for (const auto& r : message->Recipients) names.push_back(r->DirectoryName);
    EXPECT_EQ(names, c.directoryNames);
  }
}

// The malformed proxy stands before a valid one of the wanted type, and the other recipient
// resolves. One bad proxy still fails the whole envelope instead of being skipped.
TEST_F(OutboundRecipientsTest, AProxyAddressWithoutATypeAbortsTheEnvelope) {
  AddUser("Broken", "broken", {"no-colon-here", "QVNX:A/TAP:1"});
  std::shared_ptr<mapi::Message> envelope =
      Envelope({DirectoryRow("Pager One", kDeviceDn),
                DirectoryRow("Broken", "/o=Org/ou=Site/cn=Recipients/cn=broken")});
  EXPECT_EQ(ProcessOutboundRecipients(*GetGatewayAddressBook(), *envelope, "QVNX"), E_FAIL);
}

TEST_F(OutboundRecipientsTest, TheReportPathMapsOneOffAddressesBackToTheirDirectoryEntries) {
  std::shared_ptr<mapi::Message> envelope =
      Envelope({DirectoryRow("Pager One", kDeviceDn), OneOffRow("Nobody", "QVNX", "A/TAP:5559999")});
  // The outbound rewrite runs first because the report path starts from its result: the device row
  // now holds a one-off address and a search key that leads back to the proxy of pager1.
  ASSERT_EQ(ProcessOutboundRecipients(*GetGatewayAddressBook(), *envelope, "QVNX"), S_OK);

  ASSERT_EQ(PrepareEnvelopeForReports(*GetGatewayAddressBook(), *GetGlobalAddressList(), *envelope, "QVNX"), S_OK);
  const mapi::RowSet rows = Rows(*envelope);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Text(rows[0], mapi::PR_ADDRTYPE), "EX");
  EXPECT_EQ(Text(rows[0], mapi::PR_EMAIL_ADDRESS), kDeviceDn);
  EXPECT_EQ(Bytes(rows[0], mapi::PR_SEARCH_KEY), mapi::MakeSearchKey("EX", kDeviceDn));
  // Type, address, search key and entry id must all change together, or the row would name two
  // different recipients.
  EXPECT_EQ(Bytes(rows[0], mapi::PR_ENTRYID), mapi::MakeDirectoryEntryId(mapi::DT_MAILUSER, kDeviceDn));
  // An address no directory entry has stays the one-off it was.
  EXPECT_EQ(Text(rows[1], mapi::PR_ADDRTYPE), "QVNX");
  EXPECT_EQ(Text(rows[1], mapi::PR_EMAIL_ADDRESS), "A/TAP:5559999");
  // Responsibility must be present and true on the mapped row and on the one left as a one-off.
  for (const mapi::PropList& row : rows) {
    const PropValue* responsible = mapi::FindProp(row, mapi::PR_RESPONSIBILITY);
    ASSERT_NE(responsible, nullptr);
    EXPECT_TRUE(responsible->b());
  }
}

TEST_F(OutboundRecipientsTest, EntriesWithoutASearchKeyAreNotLookedUp) {
  // The null property stands in the place of the search key, so the row has an address but nothing
  // to look up by.
  mapi::AdrList list{{PropValue::String(mapi::PR_DISPLAY_NAME, "No Key"), PropValue::String(mapi::PR_ADDRTYPE, "X"),
                      PropValue::String(mapi::PR_EMAIL_ADDRESS, "y"), PropValue::Null(),
                      PropValue::Binary(mapi::PR_ENTRYID, "e")}};
  // The copy is compared as a whole, so even a change to the null slot would be noticed.
  const mapi::AdrList before = list;
  source_->FailNextCalls(1, E_FAIL);  // a look-up would fail
  EXPECT_EQ(ResolveBySearchKey(*GetGlobalAddressList(), list), S_OK);
  EXPECT_EQ(list, before);
}

// The display name decides here, since the type "X" and address "y" are arbitrary. All three
// spellings end in the same name, type and address.
TEST_F(OutboundRecipientsTest, SystemAdministratorBecomesTheOneOffOfTypeSystem) {
  for (const char* name : {"System Administrator", ".", "SYSADMIN"}) {
    SCOPED_TRACE(name);
    mapi::AdrList list{{PropValue::String(mapi::PR_DISPLAY_NAME, name), PropValue::String(mapi::PR_ADDRTYPE, "X"),
                        PropValue::String(mapi::PR_EMAIL_ADDRESS, "y"), PropValue::Binary(mapi::PR_SEARCH_KEY, "k"),
                        PropValue::Binary(mapi::PR_ENTRYID, "e")}};
    ASSERT_EQ(MapSystemAdministratorToSystem(*GetGatewayAddressBook(), list), S_OK);
    EXPECT_EQ(Text(list[0], mapi::PR_DISPLAY_NAME), "System Administrator");
    EXPECT_EQ(Text(list[0], mapi::PR_ADDRTYPE), "SYSTEM");
    EXPECT_EQ(Text(list[0], mapi::PR_EMAIL_ADDRESS), "System Administrator");
    // The old key "k" must be replaced too, because it no longer matches the new type and address.
    EXPECT_EQ(Bytes(list[0], mapi::PR_SEARCH_KEY), mapi::MakeSearchKey("SYSTEM", "System Administrator"));
  }
}

TEST(FlatEntryList, RoundTripsEntriesOfOddSizes) {
  // Sizes 1, 4 and 5 lie below, on and past a four-byte boundary, where padding between entries
  // matters. The explicit length 5 is needed because the last entry starts with a zero byte, which
  // would otherwise end the string at once.
  const std::vector<std::string> entries{"a", "abcd", std::string("\0\1\2\3\4", 5)};
  EXPECT_EQ(ParseFlatEntryList(MakeFlatEntryList(entries)), entries);
  // Five bytes are too few for the list's header of two 32-bit counts, and the result is an empty
  // list.
  EXPECT_TRUE(ParseFlatEntryList("short").empty());
}

}  // namespace
