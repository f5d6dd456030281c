/*
 * Checks the directory layer's behaviour through its public calls, with the backend chosen by the
 * test parameter. SetUp makes and starts a new directory for each test, and TearDown drops it, so
 * a test may change seed entries that another one relies on. Tests mostly write through one object
 * and then bind the same path again, so that what they read comes from the directory and not from
 * the first object's cache. Where a call fails, the thread's extended error is read straight after
 * it, before another directory call can replace it. The in-memory directory's own set-up is here
 * as well.
 */
#include "platform/directory/tests/directory_contract.h"

#include <set>
#include <thread>

#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"
#include "platform/directory/dn.h"
#include "platform/directory/filter.h"
#include "platform/directory/memory_directory.h"

namespace qvnx::directory::testing {

namespace {

// kUsers is built from kDomain during start-up. Constants in one source file are initialised in
// the order they are written, so kDomain has to stay first.
const std::string kDomain = "DC=quorvane,DC=test";
const std::string kUsers = "CN=Users," + kDomain;

class MemoryTestDirectory : public TestDirectory {
 public:
  // An ASSERT leaves only this function. If the seed does not load, the provider is not installed,
  // and gtest then skips the test body because the fatal failure happened during SetUp.
  void Start() override {
    dir_ = std::make_shared<MemoryDirectory>();
    dir_->SetNamingContexts(kDomain, "CN=Configuration," + kDomain);
    std::string error;
    ASSERT_TRUE(dir_->LoadLdifFile(QVNX_SOURCE_ROOT "/tests/fixtures/ldap/seed.ldif", &error)) << error;
    use_ = std::make_unique<ScopedProvider>(dir_);
  }
  // The flag sits on the directory itself, so objects that were bound before this call are refused
  // too.
  void DenyWrites() override { dir_->SetReadOnly(true); }

 private:
  std::shared_ptr<MemoryDirectory> dir_;
  // Declared after dir_ and therefore destroyed before it: the provider is uninstalled while this
  // object still holds the directory.
  std::unique_ptr<ScopedProvider> use_;
};

// A failed bind is recorded but does not end the test, because ASSERT cannot be used in a function
// that returns a value. A caller that must not go on has to check the pointer itself.
std::unique_ptr<DirectoryObject> Open(const std::string& path) {
  std::unique_ptr<DirectoryObject> object;
  HRESULT hr = OpenObject(path, object);
  EXPECT_EQ(hr, S_OK) << path;
  return object;
}

// The distinguished names a search returns, in row order.
std::vector<std::string> Search(const std::string& base, const std::string& filter,
                                SearchScope scope = SearchScope::kSubtree, int32_t page_size = 0) {
  // Failures are recorded without stopping, and the names gathered so far are returned. A caller
  // that compares the list then reports a mismatch as well.
  std::unique_ptr<DirectorySearch> search;
  std::vector<std::string> dns;
  HRESULT hr = OpenSearch("LDAP://" + base, search);
  EXPECT_EQ(hr, S_OK) << base;
  if (FAILED(hr)) return dns;
  search->SetSearchPreferences({scope, page_size});
  std::unique_ptr<SearchResult> rows;
  hr = search->ExecuteSearch(filter, {"distinguishedName"}, rows);
  EXPECT_EQ(hr, S_OK) << filter;
  if (FAILED(hr)) return dns;
  // The end of the rows is S_ADS_NOMORE_ROWS, which is a success code. The loop must compare with
  // S_OK; with SUCCEEDED it would not stop at the last row.
  while ((hr = rows->GetNextRow()) == S_OK) {
    std::vector<Value> dn;
    EXPECT_EQ(rows->GetColumn("distinguishedName", dn), S_OK);
    if (!dn.empty()) dns.push_back(dn.front().text);
  }
  EXPECT_EQ(hr, S_ADS_NOMORE_ROWS);
  return dns;
}

// The display name is the only part that varies, so tests can search for one contact by it. cn is
// left out because the server takes it from the relative name.
std::vector<Attribute> ContactAttributes(const std::string& display_name) {
  return {{"objectClass", {Value::String("contact")}},
          {"displayName", {Value::String(display_name)}},
          {"mailNickname", {Value::String("nick")}},
          {"targetAddress", {Value::String("PAGE:new")}},
          {"extensionName", {Value::String("QVNX")}}};
}

// The length is given because the value holds a zero byte: 7 characters, 4 raw bytes and 4
// characters make 15. Built from the literal alone, the string would end after "QVNXRD:".
const std::string kRecord("QVNXRD:\x00\x01\xff\x80/7/x", 15);

}  // namespace

std::unique_ptr<TestDirectory> MakeMemoryTestDirectory() { return std::make_unique<MemoryTestDirectory>(); }

void DirectoryContract::SetUp() {
  directory_ = GetParam().make();
  directory_->Start();
}

// Dropping the directory here ends its hold on the layer before the next test's SetUp starts
// another one.
void DirectoryContract::TearDown() { directory_.reset(); }

TEST_P(DirectoryContract, RootEntryPublishesNamingContexts) {
  auto root = Open("LDAP://rootDSE");
  ASSERT_TRUE(root);
  Value v;
  ASSERT_EQ(root->Get("defaultNamingContext", v), S_OK);
  EXPECT_EQ(v.text, kDomain);
  ASSERT_EQ(root->Get("configurationNamingContext", v), S_OK);
  EXPECT_EQ(v.text, "CN=Configuration," + kDomain);
}

// Follows one contact from creation through cached changes, direct changes and deletion. Each
// stage starts from what the one before it stored, so the blocks cannot be reordered.
TEST_P(DirectoryContract, ContactLifecycleKeepsOctetsAndTexts) {
  auto users = Open("LDAP://" + kUsers);
  ASSERT_TRUE(users);
  const std::string name = "Caf\xe9 \xdcmlaut";  // Windows-1252 letters cross the UTF-8 edge
  std::vector<Attribute> attrs = ContactAttributes(name);
  // Two values, so that the kUpdate further down has to replace the whole set and not just one of
  // them.
  attrs.push_back({"extensionData", {Value::Octets(kRecord), Value::Octets("other")}});
  attrs.push_back({"proxyAddresses", {Value::String("SMTP:a@x"), Value::String("smtp:b@x")}});
  std::unique_ptr<DirectoryObject> created;
  ASSERT_EQ(users->CreateDSObject("CN=" + EscapeDnValue(name), attrs, &created), S_OK);
  ObjectInfo info;
  ASSERT_EQ(created->GetObjectInformation(info), S_OK);
  // The expected names use the raw name without escaping. That works because the name holds no
  // character that EscapeDnValue changes: the accented letters and the inner space pass through as
  // they are.
  EXPECT_EQ(info.rdn, "CN=" + name);
  EXPECT_EQ(info.object_dn, "CN=" + name + "," + kUsers);
  EXPECT_EQ(info.parent_path, "LDAP://" + kUsers);
  EXPECT_EQ(info.class_name, "contact");

  auto contact = Open("LDAP://" + info.object_dn);
  ASSERT_TRUE(contact);
  std::vector<Value> values;
  ASSERT_EQ(contact->GetEx("extensionData", values), S_OK);
  ASSERT_EQ(values.size(), 2u);
  // Comparing the first value also expects the values to come back in the order they were written.
  EXPECT_EQ(values[0], Value::Octets(kRecord)) << "octets must round-trip byte for byte";
  Value v;
  ASSERT_EQ(contact->Get("displayName", v), S_OK);
  EXPECT_EQ(v, Value::String(name));
  ASSERT_EQ(contact->Get("cn", v), S_OK) << "the naming attribute comes from the relative name";
  EXPECT_EQ(v.text, name);
  ASSERT_EQ(contact->GetEx("proxyAddresses", values), S_OK);
  EXPECT_EQ(values.size(), 2u);

  // One SetInfo carries every pending change.
  ASSERT_EQ(contact->PutEx(PropertyOp::kUpdate, "extensionData", {Value::Octets("QVNXRD:p/a/8/x")}), S_OK);
  ASSERT_EQ(contact->Put("extensionAttribute1", Value::String("0,")), S_OK);
  // This append and the delete below touch the same attribute before one SetInfo, and both must
  // take effect. From SMTP:a@x and smtp:b@x, the append adds X400:c=US and the delete removes
  // smtp:b@x, which leaves two values.
  ASSERT_EQ(contact->PutEx(PropertyOp::kAppend, "proxyAddresses", {Value::String("X400:c=US")}), S_OK);
  // Proxy addresses compare without regard to case, as in Active Directory.
  ASSERT_EQ(contact->PutEx(PropertyOp::kDelete, "proxyAddresses", {Value::String("SMTP:B@X")}), S_OK);
  ASSERT_EQ(contact->Get("extensionAttribute1", v), S_OK) << "the cache shows a pending change";
  ASSERT_EQ(contact->SetInfo(), S_OK);
  // A new object has no pending changes, so these reads show what SetInfo really stored.
  auto again = Open("LDAP://" + info.object_dn);
  ASSERT_EQ(again->GetEx("extensionData", values), S_OK);
  EXPECT_EQ(values, std::vector<Value>{Value::Octets("QVNXRD:p/a/8/x")});
  ASSERT_EQ(again->GetEx("proxyAddresses", values), S_OK);
  EXPECT_EQ(values, (std::vector<Value>{Value::String("SMTP:a@x"), Value::String("X400:c=US")}));

  ASSERT_EQ(again->PutEx(PropertyOp::kClear, "extensionAttribute1", {}), S_OK);
  // Clearing means "make sure it is absent", so the SetInfo below must succeed although this
  // attribute was never set. A backend must not pass on a "no such attribute" answer here.
  ASSERT_EQ(again->PutEx(PropertyOp::kClear, "extensionAttribute2", {}), S_OK) << "clearing an absent one";
  ASSERT_EQ(again->SetInfo(), S_OK);
  auto cleared = Open("LDAP://" + info.object_dn);
  EXPECT_EQ(cleared->Get("extensionAttribute1", v), E_ADS_PROPERTY_NOT_FOUND);

  // Direct writes and reads, without the cache.
  ASSERT_EQ(cleared->SetObjectAttributes({{"targetAddress", PropertyOp::kUpdate, {Value::String("PAGE:A/x")}},
                                          {"extensionAttribute1", PropertyOp::kUpdate, {Value::String("1,")}}}),
            S_OK);
  std::vector<Attribute> read;
  ASSERT_EQ(cleared->GetObjectAttributes({"targetAddress", "extensionAttribute1", "homePhone", "canonicalName"}, read),
            S_OK);
  // Values come back in the order asked for and the gap is closed: homePhone is missing, so
  // canonicalName, asked for fourth, is at index 2.
  ASSERT_EQ(read.size(), 3u) << "an absent attribute is left out";
  EXPECT_EQ(read[0].values, std::vector<Value>{Value::String("PAGE:A/x")});
  EXPECT_EQ(read[1].values, std::vector<Value>{Value::String("1,")});
  // The canonical name is computed from the distinguished name: the DC parts joined by dots, then
  // the other parts from the top down, separated by slashes.
  EXPECT_EQ(read[2].values, std::vector<Value>{Value::String("quorvane.test/Users/" + name)});
  EXPECT_EQ(cleared->SetObjectAttributes({{"displayName", PropertyOp::kUpdate, {Value::String("")}}}),
            MakeHResult(0x8007200B))
      << "an empty text is no valid value";

  ASSERT_EQ(users->DeleteDSObject("CN=" + EscapeDnValue(name)), S_OK);
  std::unique_ptr<DirectoryObject> gone;
  // The bind itself must report the missing entry, not the first read through the object.
  EXPECT_EQ(OpenObject("LDAP://" + info.object_dn, gone), MakeHResult(0x80072030));
}

// Each name holds characters that have a meaning in a DN, in a filter or in both. They must come
// through create, search, bind, read and delete as plain text.
TEST_P(DirectoryContract, HostileNamesStayValues) {
  const std::string names[] = {"*",           "open(",      "close)",     "back\\slash", "com,ma",
                               "plus+sign",   "\"quoted\"", "#hash",      " lead",       "trail ",
                               "semi;colon",  "<angle>",    "eq=ual",     "Pager*",      "x)(cn=*"};
  auto users = Open("LDAP://" + kUsers);
  ASSERT_TRUE(users);
  // All the contacts are created before the first search, so a filter that matches too much shows
  // up as extra rows.
  for (const std::string& name : names) {
    SCOPED_TRACE("name: [" + name + "]");
    ASSERT_EQ(users->CreateDSObject("CN=" + EscapeDnValue(name), ContactAttributes(name), nullptr), S_OK);
  }
  for (const std::string& name : names) {
    SCOPED_TRACE("name: [" + name + "]");
    // The search result is compared as text, so the layer has to write names in the same form as
    // EscapeDnValue, for example CN=com\,ma or CN=\#hash.
    std::string dn = "CN=" + EscapeDnValue(name) + "," + kUsers;
    // The name "*" has to be sent as \2a. As a bare star it would be a presence test and return
    // every entry that has a displayName.
    EXPECT_EQ(Search(kUsers, EqualityFilter("displayName", name)), std::vector<std::string>{dn})
        << "a filter value must match itself only";
    auto contact = Open("LDAP://" + dn);
    ASSERT_TRUE(contact);
    Value v;
    ASSERT_EQ(contact->Get("cn", v), S_OK);
    EXPECT_EQ(v.text, name);
  }
  // The quoted form of a relative name binds the same object.
  EXPECT_TRUE(Open("LDAP://CN=\"com,ma\"," + kUsers));
  // The escaped relative name must find each entry for deletion too, not only for creation and
  // binding.
  for (const std::string& name : names) {
    EXPECT_EQ(users->DeleteDSObject("CN=" + EscapeDnValue(name)), S_OK) << name;
  }
}

TEST_P(DirectoryContract, ResultCodesCarryFacilityAndExtendedError) {
  auto users = Open("LDAP://" + kUsers);
  ASSERT_TRUE(users);
  ASSERT_EQ(users->CreateDSObject("CN=Twice", ContactAttributes("Twice"), nullptr), S_OK);
  auto contact = Open("LDAP://CN=Twice," + kUsers);
  ASSERT_TRUE(contact);
  // The case lambdas capture these by reference and overwrite them, so what one case leaves behind
  // is visible to the next.
  std::unique_ptr<DirectoryObject> object;
  Value v;
  std::unique_ptr<DirectorySearch> search;
  std::unique_ptr<SearchResult> rows;
  ASSERT_EQ(OpenSearch("LDAP://" + kUsers, search), S_OK);
  search->SetSearchPreferences({SearchScope::kOneLevel, 0});
  ASSERT_EQ(search->ExecuteSearch(EqualityFilter("cn", "Twice"), {}, rows), S_OK);

  struct Case {
    const char* what;
    std::function<HRESULT()> call;
    // HRESULT is signed and these constants have the top bit set, so results are cast to unsigned
    // before they are compared.
    uint32_t want;
    bool win32_facility;
    bool extended_error;
  };
  // The order matters at the end of the table: "first row" runs a new search that matches one
  // entry and reads it, and "after the last row" carries on with the same rows.
  const Case cases[] = {
      {"create existing", [&] { return users->CreateDSObject("CN=Twice", ContactAttributes("Twice"), nullptr); },
       0x80071392, true, true},
      {"bind missing", [&] { return OpenObject("LDAP://CN=Nobody," + kUsers, object); }, 0x80072030, true, true},
      {"search under missing", [&] {
         // Opening this way does not look for the base, so the missing entry is reported only when
         // the search runs. E_FAIL marks a failed preparation; no case expects that code, so it
         // cannot pass for the wanted answer.
         std::unique_ptr<DirectorySearch> unverified;
         return OpenSearchUnverified("LDAP://CN=Nobody," + kUsers, unverified) == S_OK
                    ? unverified->ExecuteSearch("(cn=*)", {}, rows)
                    : E_FAIL;
       },
       0x80072030, true, true},
      {"delete missing", [&] { return users->DeleteDSObject("CN=Nobody"); }, 0x80072030, true, true},
      {"delete non-leaf", [&] { return OpenObject("LDAP://" + kDomain, object) == S_OK
                                            ? object->DeleteDSObject("CN=Users")
                                            : E_FAIL; },
       0x80072015, true, true},
      {"get absent", [&] { return contact->Get("extensionAttribute9", v); }, 0x8000500D, false, false},
      {"bad path", [&] { return OpenObject("LDAP//CN=x", object); }, 0x80005000, false, false},
      {"bad filter", [&] { return search->ExecuteSearch("(cn=x", {}, rows); }, 0x80005014, false, false},
      {"first row", [&] { return search->ExecuteSearch(EqualityFilter("cn", "Twice"), {}, rows) == S_OK
                                       ? rows->GetNextRow()
                                       : E_FAIL; },
       0, false, false},
      {"after the last row", [&] { return rows->GetNextRow(); }, 0x00005012, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HRESULT hr = c.call();
    EXPECT_EQ(static_cast<uint32_t>(hr), c.want);
    // The facility is in the upper half of the code: 0x80072030 has 7, which is FACILITY_WIN32,
    // while 0x8000500D has 0.
    EXPECT_EQ(HRESULT_FACILITY(hr) == FACILITY_WIN32, c.win32_facility);
    uint32_t code = 0;
    std::string text, provider;
    // A call without an extended error must not show an older one. "get absent" comes right after
    // a refused delete and still has to report none.
    EXPECT_EQ(GetLastExtendedError(code, text, provider), c.extended_error);
    if (c.extended_error) {
      // The extended code is the low 16 bits of the result: 0x80071392 gives 0x1392, which is
      // 5010.
      EXPECT_EQ(code, HRESULT_CODE(hr));
      EXPECT_FALSE(text.empty());
      EXPECT_EQ(provider, "LDAP Provider");
    }
  }
  EXPECT_EQ(HRESULT_CODE(MakeHResult(0x80071392)), 5010u);
  EXPECT_EQ(users->DeleteDSObject("CN=Twice"), S_OK);
}

// Requests started together are answered as the calls would answer them one by one, each with its own
// extended error, whatever the session carried meanwhile; one whose answer is never taken is still
// carried out, and dropping it leaves the thread's extended error alone.
TEST_P(DirectoryContract, StartedRequestsAnswerAsTheirCalls) {
  auto users = Open("LDAP://" + kUsers);
  auto one = Open("LDAP://CN=Pager One," + kUsers);
  auto two = Open("LDAP://CN=Pager Two," + kUsers);
  ASSERT_TRUE(users && one && two);
  // Makes sure the name is taken before the requests start, so that "add existing" is refused.
  ASSERT_EQ(users->CreateDSObject("CN=Twice", ContactAttributes("Twice"), nullptr), S_OK);
  const Value mark = Value::String("QVNX");
  struct Case {
    const char* what;
    std::unique_ptr<PendingRequest> request;
    uint32_t want;
    uint32_t extended;  // the extended error's code, 0 for none
  };
  // Filling the array starts all six requests, in the order listed, before any answer is taken.
  // The last column is the low half of the result where the refusal carries an extended error:
  // 0x200D is 8205 and 0x2032 is 8242.
  Case cases[] = {
      {"add", users->StartCreateDSObject("CN=Started", ContactAttributes("Started")), 0, 0},
      {"add existing", users->StartCreateDSObject("CN=Twice", ContactAttributes("Twice")), 0x80071392, 5010},
      {"modify", one->StartSetObjectAttributes({{"extensionAttribute1", PropertyOp::kUpdate, {Value::String("1,")}}}),
       0, 0},
      {"modify refused by the server", two->StartSetObjectAttributes({{"extensionName", PropertyOp::kAppend, {mark}}}),
       0x8007200D, 8205},
      {"change refused before sending", two->StartSetObjectAttributes({{"", PropertyOp::kUpdate, {mark}}}),
       0x80005008, 0},
      {"two relative names", users->StartCreateDSObject("CN=a,CN=b", ContactAttributes("a")), 0x80072032, 8242},
  };
  std::unique_ptr<DirectoryObject> nobody;
  // This failing bind leaves 8240 as the thread's extended error. No request below expects that
  // code, so a Wait that did not put back its own error, or clear it after a success, would be
  // noticed.
  ASSERT_EQ(OpenObject("LDAP://CN=Nobody," + kUsers, nobody), MakeHResult(0x80072030));
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(static_cast<uint32_t>(c.request->Wait()), c.want);
    uint32_t code = 0;
    std::string text, provider;
    EXPECT_EQ(GetLastExtendedError(code, text, provider), c.extended != 0);
    EXPECT_EQ(code, c.extended);
  }
  std::unique_ptr<PendingRequest> dropped = users->StartCreateDSObject("CN=Dropped", ContactAttributes("Dropped"));
  // The bind fails after the request was started and before it is dropped. The error checked below
  // can then only be the bind's, unless destroying the request changed it.
  ASSERT_EQ(OpenObject("LDAP://CN=Nobody," + kUsers, nobody), MakeHResult(0x80072030));
  dropped.reset();
  uint32_t code = 0;
  std::string text, provider;
  EXPECT_TRUE(GetLastExtendedError(code, text, provider));
  EXPECT_EQ(code, 8240u) << "a dropped answer leaves the last call's extended error";
  // Being refused as already existing proves that the first started request really added the
  // entry.
  EXPECT_EQ(users->CreateDSObject("CN=Started", ContactAttributes("Started"), nullptr), MakeHResult(0x80071392));
  Value v;
  ASSERT_EQ(Open("LDAP://CN=Pager One," + kUsers)->Get("extensionAttribute1", v), S_OK);
  EXPECT_EQ(v.text, "1,");
  // The answer to this add was never taken, yet the entry has to be there.
  EXPECT_TRUE(Open("LDAP://CN=Dropped," + kUsers));
}

TEST_P(DirectoryContract, WritesDeniedGiveAccessDenied) {
  // Must come before the binds below, since the change of identity is promised only for binds made
  // from now on.
  directory().DenyWrites();
  auto users = Open("LDAP://" + kUsers);
  ASSERT_TRUE(users);
  EXPECT_EQ(users->CreateDSObject("CN=Denied", ContactAttributes("Denied"), nullptr), E_ACCESSDENIED);
  auto pager = Open("LDAP://CN=Pager One," + kUsers);
  ASSERT_TRUE(pager);
  // Put changes only the object's cache, so it succeeds even without write access. The refusal
  // comes with SetInfo.
  ASSERT_EQ(pager->Put("extensionAttribute1", Value::String("1,")), S_OK);
  EXPECT_EQ(pager->SetInfo(), E_ACCESSDENIED);
  uint32_t code = 0;
  std::string text, provider;
  EXPECT_TRUE(GetLastExtendedError(code, text, provider));
  EXPECT_EQ(code, ERROR_ACCESS_DENIED);
  auto fresh = Open("LDAP://CN=Pager One," + kUsers);
  Value v;
  // The attribute has to exist in the seed with some other value; otherwise the comparison below
  // would prove nothing.
  ASSERT_EQ(fresh->Get("extensionAttribute1", v), S_OK);
  EXPECT_NE(v.text, "1,") << "a failed SetInfo leaves the directory as it was";
  EXPECT_EQ(users->DeleteDSObject("CN=Pager One"), E_ACCESSDENIED);
}

TEST_P(DirectoryContract, FailedSetInfoKeepsTheEntryWhole) {
  auto pager = Open("LDAP://CN=Pager One," + kUsers);
  ASSERT_TRUE(pager);
  // The valid change is put first and the refused one second. A backend that applied changes one
  // at a time would already have stored "1," when it reached the failure.
  ASSERT_EQ(pager->Put("extensionAttribute1", Value::String("1,")), S_OK);
  ASSERT_EQ(pager->PutEx(PropertyOp::kAppend, "extensionName", {Value::String("QVNX")}), S_OK);  // exists
  EXPECT_EQ(static_cast<uint32_t>(pager->SetInfo()), 0x8007200Du);
  auto fresh = Open("LDAP://CN=Pager One," + kUsers);
  Value v;
  ASSERT_EQ(fresh->Get("extensionAttribute1", v), S_OK);
  EXPECT_NE(v.text, "1,") << "the modify is all or nothing";
}

TEST_P(DirectoryContract, PagedSearchReadsEveryRowOnce) {
  auto users = Open("LDAP://" + kUsers);
  ASSERT_TRUE(users);
  // The base is a container, so a subtree search, which includes the base itself, does not count
  // it among the contacts.
  ASSERT_EQ(users->CreateDSObject("CN=Bulk", {{"objectClass", {Value::String("container")}}}, nullptr), S_OK);
  auto bulk = Open("LDAP://CN=Bulk," + kUsers);
  for (int i = 0; i < 25; ++i) {
    std::string name = "Device " + std::to_string(i);
    ASSERT_EQ(bulk->CreateDSObject("CN=" + name, ContactAttributes(name), nullptr), S_OK);
  }
  // With 10 rows to a page, 25 entries need two full pages and one of 5, so both the step to a
  // next page and a part-filled last page are covered.
  std::vector<std::string> dns = Search("CN=Bulk," + kUsers, "(objectClass=contact)", SearchScope::kSubtree, 10);
  EXPECT_EQ(dns.size(), 25u);
  // The total alone could hide a repeated row that makes up for a lost one. 25 distinct names as
  // well rule that out.
  EXPECT_EQ(std::set<std::string>(dns.begin(), dns.end()).size(), 25u);

  // A search dropped after a few rows (read ahead or not) does not disturb the next one.
  for (bool read_ahead : {false, true}) {
    std::unique_ptr<DirectorySearch> search;
    ASSERT_EQ(OpenSearch("LDAP://CN=Bulk," + kUsers, search), S_OK);
    search->SetSearchPreferences({SearchScope::kOneLevel, 4, read_ahead});
    {
      // Five rows at four to a page reach into the second page, and the rows are then destroyed
      // with 20 unread. The full search after this block must still get all 25.
      std::unique_ptr<SearchResult> rows;
      ASSERT_EQ(search->ExecuteSearch("objectClass=contact", {"cn"}, rows), S_OK);
      for (int i = 0; i < 5; ++i) ASSERT_EQ(rows->GetNextRow(), S_OK);
    }
    EXPECT_EQ(Search("CN=Bulk," + kUsers, "(objectClass=contact)", SearchScope::kOneLevel, 4).size(), 25u);
  }
}

TEST_P(DirectoryContract, AnrMatchesNamingAttributes) {
  const std::string one = "CN=Pager One," + kUsers, two = "CN=Pager Two," + kUsers;
  const std::string alice = "CN=Alice Admin," + kUsers;
  struct Case {
    std::string value;
    std::set<std::string> want;
  };
  const Case cases[] = {
      {"Pager", {one, two}},       // displayName / cn prefix
      {"pager1", {one}},           // mailNickname
      {"Admin Alice", {alice}},    // surname and given name, either way round
      {"alice", {alice}},          // sAMAccountName, given name
      {"=Pager", {}},              // "=" asks for equality
      {"=Pager One", {one}},
      {"Pag*", {}},                // a star in the value is a character, not a wildcard
      {"nobody", {}},
  };
  for (const Case& c : cases) {
    // The whole domain is searched, so an entry matched by mistake anywhere in the seed fails the
    // case. The results are compared as a set because row order is not promised.
    std::vector<std::string> got = Search(kDomain, AnrFilter(c.value));
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), c.want) << "anr=" << c.value;
  }
  // The form the counter lookup writes: no parentheses, value escaped.
  EXPECT_EQ(Search(kDomain, "anr=" + EscapeFilterValue("Pager Two")), std::vector<std::string>{two});
}

TEST_P(DirectoryContract, ScopesColumnsAndComputedAttributes) {
  EXPECT_EQ(Search(kDomain, "(cn=Users)", SearchScope::kOneLevel).size(), 1u);
  // CN=Users is a direct child of the domain, but Pager One is one level further down, so a
  // one-level search must miss it and a subtree search must find it.
  EXPECT_EQ(Search(kDomain, "(cn=Pager One)", SearchScope::kOneLevel).size(), 0u);
  EXPECT_EQ(Search(kDomain, "(cn=Pager One)", SearchScope::kSubtree).size(), 1u);
  EXPECT_EQ(Search(kDomain, "(targetAddress=page:*)").size(), 2u) << "the filter ignores case";

  std::unique_ptr<DirectorySearch> search;
  ASSERT_EQ(OpenSearch("LDAP://" + kUsers, search), S_OK);
  std::unique_ptr<SearchResult> rows;
  // The columns mix stored, binary and computed attributes with one that the entry lacks.
  ASSERT_EQ(search->ExecuteSearch("(cn=Pager One)",
                                  {"objectClass", "extensionData", "objectGUID", "canonicalName", "homePhone"}, rows),
            S_OK);
  ASSERT_EQ(rows->GetNextRow(), S_OK);
  std::vector<Value> values;
  ASSERT_EQ(rows->GetColumn("extensionData", values), S_OK);
  EXPECT_EQ(values.front().type, ValueType::kOctets);
  EXPECT_EQ(values.front().text.substr(0, 7), "QVNXRD:");
  ASSERT_EQ(rows->GetColumn("objectGUID", values), S_OK);
  // The identifier comes as its 16 raw bytes, not as the 36-character text form.
  EXPECT_EQ(values.front().text.size(), 16u);
  ASSERT_EQ(rows->GetColumn("canonicalName", values), S_OK);
  EXPECT_EQ(values.front().text, "quorvane.test/Users/Pager One");
  const std::vector<Value>* in_place = rows->FindColumn("CANONICALNAME");
  ASSERT_NE(in_place, nullptr);
  // values still holds the canonicalName column read just above, so this check has to come before
  // the next GetColumn.
  EXPECT_EQ(*in_place, values) << "read in place, the name's case ignored";
  EXPECT_EQ(rows->FindColumn("homePhone"), nullptr);
  EXPECT_EQ(rows->GetColumn("homePhone", values), E_ADS_COLUMN_NOT_SET);
  EXPECT_EQ(rows->GetColumn("targetAddress", values), E_ADS_COLUMN_NOT_SET) << "not asked for";

  // Integers and booleans come typed.
  auto gateway = Open("LDAP://CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,"
                      "CN=First Administrative Group,CN=Administrative Groups,CN=First Organization,"
                      "CN=Microsoft Exchange,CN=Services,CN=Configuration," + kDomain);
  ASSERT_TRUE(gateway);
  // modifyTimeStamp is an operational attribute, which an LDAP server returns only when it is
  // asked for by name, so it is loaded explicitly before the Get calls.
  ASSERT_EQ(gateway->GetInfoEx({"heuristics", "canPreserveDNS", "delivEITs", "modifyTimeStamp"}), S_OK);
  Value v;
  ASSERT_EQ(gateway->Get("heuristics", v), S_OK);
  EXPECT_EQ(v, Value::Integer(16777216));
  ASSERT_EQ(gateway->Get("canPreserveDNS", v), S_OK);
  EXPECT_EQ(v, Value::Boolean(false));
  ASSERT_EQ(gateway->Get("modifyTimeStamp", v), S_OK);
  EXPECT_EQ(v.type, ValueType::kTime);
  ASSERT_EQ(gateway->Get("delivEITs", v), S_OK);
  EXPECT_EQ(v.text.substr(0, 6), "10.0\r\n");
}

TEST_P(DirectoryContract, MemberOfFollowsGroupMembers) {
  auto users = Open("LDAP://" + kUsers);
  ASSERT_TRUE(users);
  // Only the group's member value is written. The pager's memberOf has to follow from it without
  // any change to the pager.
  ASSERT_EQ(users->CreateDSObject("CN=Pager Group",
                                  {{"objectClass", {Value::String("group")}},
                                   {"displayName", {Value::String("Pager Group")}},
                                   {"member", {Value::String("CN=Pager One," + kUsers)}}},
                                  nullptr),
            S_OK);
  std::unique_ptr<DirectorySearch> search;
  ASSERT_EQ(OpenSearch("LDAP://" + kUsers, search), S_OK);
  std::unique_ptr<SearchResult> rows;
  ASSERT_EQ(search->ExecuteSearch("(cn=Pager One)", {"memberOf"}, rows), S_OK);
  ASSERT_EQ(rows->GetNextRow(), S_OK);
  std::vector<Value> values;
  ASSERT_EQ(rows->GetColumn("memberOf", values), S_OK);
  ASSERT_EQ(values.size(), 1u);
  // Letter case is ignored, so a backend may write the group's name with its own capitals.
  EXPECT_TRUE(base::EqualsNoCase(values.front().text, "CN=Pager Group," + kUsers)) << values.front().text;
}

// Several threads share the provider's session: each request must get its own answer.
TEST_P(DirectoryContract, ThreadsShareTheSession) {
  auto users = Open("LDAP://" + kUsers);
  ASSERT_TRUE(users);
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread changes only its own element, so no lock is
  // needed. It is read after all threads have been joined.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 10; ++i) {
        std::string name = "T" + std::to_string(t) + "-" + std::to_string(i);
        // Each round binds an object of its own. What the threads share is the session behind the
        // objects, not an object.
        std::unique_ptr<DirectoryObject> users;
        if (OpenObject("LDAP://" + kUsers, users) != S_OK ||
            users->CreateDSObject("CN=" + name, ContactAttributes(name), nullptr) != S_OK) {
          ++failures[t];
          continue;
        }
        std::unique_ptr<DirectoryObject> contact;
        Value v;
        if (OpenObject("LDAP://CN=" + name + "," + kUsers, contact) != S_OK ||
            contact->Get("displayName", v) != S_OK || v.text != name) {
          ++failures[t];
        }
        std::unique_ptr<DirectoryObject> missing;
        if (OpenObject("LDAP://CN=None" + name + "," + kUsers, missing) != MakeHResult(0x80072030)) ++failures[t];
        uint32_t code = 0;
        std::string text, provider;
        // The extended error belongs to the thread. Whatever the other threads are doing, this one
        // must see the 8240 of its own failed bind.
        if (!GetLastExtendedError(code, text, provider) || code != 8240) ++failures[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
  // Four threads with ten names each, T0-0 to T3-9, make 40 entries.
  EXPECT_EQ(Search(kUsers, "(cn=T*)").size(), 40u);
}

}  // namespace qvnx::directory::testing
