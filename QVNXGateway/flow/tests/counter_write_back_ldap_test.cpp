/*
 * Takes a device counter through its whole round trip against the fixture's directory: the call
 * list reads it from the recipient's record, the helper advances it on the page, and the
 * write-back puts it into the record again. StoredRecord reads the directory directly, so the
 * tests compare what is really stored and not what the call list believes. The first two tests
 * both start from the counter 7, so they depend on the fixture giving each of them a fresh seed.
 */
#include <gtest/gtest.h>

#include "QVNXGateway/flow/call_list.h"
#include "platform/base/root.h"
#include "platform/directory/directory.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace dir = qvnx::directory;

// The seed's "Pager One": its record holds the counter 7; the DN list names it by legacyExchangeDN.
constexpr const char* kPagerOneDn = "CN=Pager One,CN=Users,DC=quorvane,DC=test";
constexpr const char* kPagerOneLegacyDn = "/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=pager1";
constexpr const char* kRecordTail = "//80////Alphanumeric/Acme Paging/1/5/ffffff/ffffff/0/0/";
// The 1 in "0/1/0" asks for a counter; both hour masks are full, so the page is queued whatever
// the time of the run.
constexpr const char* kCountedAddress = "A/SNPP:paging.example.com:444/1234567///0/1/0/ffffff/ffffff";

class CounterWriteBackLdapTest : public qvnx::testing::SlapdFixture {
 protected:
  std::string StoredRecord(const std::string& dn) {
    std::unique_ptr<dir::DirectoryObject> object;
    EXPECT_EQ(dir::OpenObject(std::string("LDAP://") + dn, object), S_OK);
    // The expectation above does not stop the test, so a missing object must not be dereferenced.
    if (object == nullptr) return {};
    dir::Value value;
    EXPECT_EQ(object->Get("extensionData", value), S_OK);
    return value.text;
  }

  // One page to the device, sent (the engine advances the counter) and finished; then the dispatcher's
  // write-back of an empty queue.
  int32_t SendOnePage(CallList& calls, const std::string& name) {
    MessageRecord message;
    message.Text = "hello";
    auto r = std::make_unique<RecipientRecord>();
    r->DeviceAddress = kCountedAddress;
    r->DirectoryName = name;
    message.Recipients.push_back(std::move(r));
    std::string ids;
    calls.AddCalls("", "", &message, ids);
    CallRecord* call = calls.GetNextSNPPCall();
    EXPECT_NE(call, nullptr);
    // Stays -1 when the page carries no counter.
    int32_t sentWith = -1;
    if (call != nullptr) {
      PageRecord& page = *call->Pages.at(0);
      // The old value is what the page was sent with; the incremented one stays behind for the
      // write-back, for example 7 is returned and 8 is stored.
      if (page.Counter != nullptr) sentWith = (*page.Counter)++;
      calls.DeleteCall(call);
    }
    // Must follow DeleteCall: counters are not written while a call is still queued.
    calls.WriteBackCounters();
    return sentWith;
  }
};

TEST_F(CounterWriteBackLdapTest, TwoPagesToOneDeviceAdvanceItsCounterByTwo) {
  ASSERT_EQ(StoredRecord(kPagerOneDn), std::string("QVNXRD:1234567/TAP:5551212:1200::0:80/7/") + kRecordTail);
  CallList calls(qvnx::base::ProgramDirectory() / "MessageID.dat");
  EXPECT_EQ(SendOnePage(calls, kPagerOneLegacyDn), 7);
  EXPECT_EQ(StoredRecord(kPagerOneDn), std::string("QVNXRD:1234567/TAP:5551212:1200::0:80/8/") + kRecordTail);
  EXPECT_EQ(SendOnePage(calls, "Pager One"), 8);  // found by its display name too
  EXPECT_EQ(StoredRecord(kPagerOneDn), std::string("QVNXRD:1234567/TAP:5551212:1200::0:80/9/") + kRecordTail);
}

TEST_F(CounterWriteBackLdapTest, NamesWithoutARecordOrWithFilterCharactersFindNothing) {
  CallList calls(qvnx::base::ProgramDirectory() / "MessageID.dat");
  struct Row {
    // Put into a search filter unescaped, "*" and "Pager*)(cn=*" would match objects.
    const char* name;
  } rows[] = {{"Nobody"}, {"SMS Three"}, {"*"}, {"Pager*)(cn=*"}, {""}};
  for (const Row& r : rows) {
    std::string record;
    std::string dn;
    EXPECT_EQ(calls.GetExtensionData(r.name, record, dn), 0) << r.name;
    // The page is still queued and sent without a record, just with no counter.
    EXPECT_EQ(SendOnePage(calls, r.name), -1) << r.name;
  }
  EXPECT_EQ(StoredRecord(kPagerOneDn), std::string("QVNXRD:1234567/TAP:5551212:1200::0:80/7/") + kRecordTail);
}

TEST_F(CounterWriteBackLdapTest, WriteToAMissingObjectLeavesTheDirectoryAlone) {
  CallList calls(qvnx::base::ProgramDirectory() / "MessageID.dat");
  // This call returns nothing, so the test can only check that the seed's record still reads as
  // before.
  calls.WriteExtensionData("CN=Gone,CN=Users,DC=quorvane,DC=test", "QVNXRD:a/b/1/");
  std::string record;
  std::string dn;
  ASSERT_EQ(calls.GetExtensionData(kPagerOneLegacyDn, record, dn), 1);
  // The search was by legacyExchangeDN, but the result names the object by its distinguished name,
  // which the write needs.
  EXPECT_EQ(dn, kPagerOneDn);
  EXPECT_EQ(record, StoredRecord(kPagerOneDn));
}

}  // namespace
