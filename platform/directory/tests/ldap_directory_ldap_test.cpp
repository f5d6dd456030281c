// The directory layer against a real slapd: the shared behaviour, then what only the LDAP backend
// has (binds, settings from the registry, a named server, a lost connection).

#include "platform/directory/directory.h"
#include "platform/directory/ldap_directory.h"
#include "platform/directory/tests/directory_contract.h"
#include "tests/support/slapd_fixture.h"

namespace qvnx::directory::testing {

namespace {

using qvnx::testing::SlapdFixture;
using qvnx::testing::SlapdServer;

class SlapdTestDirectory : public TestDirectory {
 public:
  void Start() override {
    root_ = std::make_unique<qvnx::testing::TempRoot>();
    std::string error;
    ASSERT_TRUE(slapd_.Start(true, &error)) << error;
    ASSERT_EQ(WriteLdapSettings(slapd_.ExternalSettings()), 0u);
    SetProvider(nullptr);
  }
  void DenyWrites() override {
    ASSERT_EQ(WriteLdapSettings(slapd_.SimpleSettings(qvnx::testing::kTestReaderDn,
                                                      qvnx::testing::kTestReaderPassword)),
              0u);
    SetProvider(nullptr);
  }
  ~SlapdTestDirectory() override { SetProvider(nullptr); }

 private:
  std::unique_ptr<qvnx::testing::TempRoot> root_;
  SlapdServer slapd_;
};

std::unique_ptr<TestDirectory> MakeSlapdTestDirectory() { return std::make_unique<SlapdTestDirectory>(); }

const std::string kUsers = qvnx::testing::kTestUsersDn;

}  // namespace

INSTANTIATE_TEST_SUITE_P(Slapd, DirectoryContract,
                         ::testing::Values(DirectoryKind{"Slapd", &MakeSlapdTestDirectory}), KindName);

class LdapDirectoryTest : public SlapdFixture {};

TEST_F(LdapDirectoryTest, BindMethods) {
  struct Case {
    const char* what;
    LdapSettings settings;
    HRESULT want;
  };
  LdapSettings missing_file = slapd().SimpleSettings(qvnx::testing::kTestReaderDn, "x");
  missing_file.password_file = slapd().directory() + "/no-such-file";
  const Case cases[] = {
      {"external over ldapi", slapd().ExternalSettings(), S_OK},
      {"simple over tcp", slapd().SimpleSettings(qvnx::testing::kTestReaderDn, "bob-secret"), S_OK},
      {"wrong password", slapd().SimpleSettings(qvnx::testing::kTestReaderDn, "wrong"), MakeHResult(0x8007052E)},
      {"unreadable password file", missing_file, MakeHResult(0x8007052E)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UseSettings(c.settings);
    std::unique_ptr<DirectoryObject> users;
    EXPECT_EQ(OpenObject("LDAP://" + kUsers, users), c.want);
  }
}

TEST_F(LdapDirectoryTest, PathMayNameTheServer) {
  UseSettings(slapd().SimpleSettings(qvnx::testing::kTestReaderDn, "bob-secret"));
  std::string server = slapd().tcp_uri().substr(std::string("ldap://").size());
  std::unique_ptr<DirectoryObject> users;
  ASSERT_EQ(OpenObject("LDAP://" + server + "/" + kUsers, users), S_OK);
  EXPECT_EQ(users->path(), "LDAP://" + server + "/" + kUsers);
  ObjectInfo info;
  ASSERT_EQ(users->GetObjectInformation(info), S_OK);
  EXPECT_EQ(info.parent_path, "LDAP://" + server + "/" + qvnx::testing::kTestDomainDn);
  std::unique_ptr<DirectoryObject> bad;
  EXPECT_EQ(OpenObject("LDAP://bad host/" + kUsers, bad), E_ADS_BAD_PATHNAME);
}

TEST_F(LdapDirectoryTest, LostServerIsReportedThenReconnected) {
  std::unique_ptr<DirectoryObject> users;
  ASSERT_EQ(OpenObject("LDAP://" + kUsers, users), S_OK);
  slapd().Stop();
  EXPECT_EQ(users->GetInfo(), MakeHResult(0x8007203A));
  uint32_t code = 0;
  std::string text, provider;
  EXPECT_TRUE(GetLastExtendedError(code, text, provider));
  std::unique_ptr<DirectoryObject> again;
  EXPECT_TRUE(FAILED(OpenObject("LDAP://" + kUsers, again)));
  std::string error;
  ASSERT_TRUE(slapd().Start(false, &error)) << error;
  EXPECT_EQ(OpenObject("LDAP://rootDSE", again), S_OK) << "a new bind makes a new connection";

  // A restart that no request noticed: the next bind finds the cached connection closed and
  // replaces it.
  slapd().Stop();
  ASSERT_TRUE(slapd().Start(false, &error)) << error;
  EXPECT_EQ(OpenObject("LDAP://rootDSE", again), S_OK);
}

}  // namespace qvnx::directory::testing

namespace qvnx::directory::testing {

class LdapPagingTest : public LdapDirectoryTest {
 protected:
  // CN=Bulk below the users with 25 contacts CN=D0 ... CN=D24, made in that order.
  void SetUp() override {
    LdapDirectoryTest::SetUp();
    std::unique_ptr<DirectoryObject> users;
    ASSERT_EQ(OpenObject("LDAP://" + kUsers, users), S_OK);
    ASSERT_EQ(users->CreateDSObject("CN=Bulk", {{"objectClass", {Value::String("container")}}}, nullptr), S_OK);
    std::unique_ptr<DirectoryObject> bulk;
    ASSERT_EQ(OpenObject("LDAP://" + kBulk, bulk), S_OK);
    for (int i = 0; i < kContacts; ++i) {
      ASSERT_EQ(
          bulk->CreateDSObject("CN=D" + std::to_string(i), {{"objectClass", {Value::String("contact")}}}, nullptr),
          S_OK);
    }
  }

  // The contacts' names in the order the search gives them, and the result after the last row.
  static std::vector<std::string> ReadAll(SearchResult& rows, HRESULT& end) {
    std::vector<std::string> names;
    std::vector<Value> cn;
    while ((end = rows.GetNextRow()) == S_OK) {
      names.push_back(rows.GetColumn("cn", cn) == S_OK ? cn.front().text : "?");
    }
    return names;
  }

  std::unique_ptr<SearchResult> Search(const SearchPreferences& prefs) const {
    std::unique_ptr<DirectorySearch> search;
    std::unique_ptr<SearchResult> rows;
    if (OpenSearch("LDAP://" + kBulk, search) != S_OK) return rows;
    search->SetSearchPreferences(prefs);
    EXPECT_EQ(search->ExecuteSearch("(objectClass=contact)", {"cn"}, rows), S_OK);
    return rows;
  }

  static constexpr int kContacts = 25;
  const std::string kBulk = "CN=Bulk," + kUsers;
};

// The reader's requests are limited to 10 entries: a search reads all 25 only when it really pages, and
// reading ahead changes neither the rows nor their order.
TEST_F(LdapPagingTest, PagingGoesPastTheServersSizeLimit) {
  std::vector<std::string> all;
  for (int i = 0; i < kContacts; ++i) all.push_back("D" + std::to_string(i));
  UseSettings(slapd().SimpleSettings(qvnx::testing::kTestReaderDn, qvnx::testing::kTestReaderPassword));
  struct Case {
    int32_t page_size;
    bool read_ahead;
    size_t rows;
    HRESULT end;
  };
  const Case cases[] = {
      {10, false, 25, S_ADS_NOMORE_ROWS},
      {7, false, 25, S_ADS_NOMORE_ROWS},
      {10, true, 25, S_ADS_NOMORE_ROWS},
      {7, true, 25, S_ADS_NOMORE_ROWS},
      {1, true, 25, S_ADS_NOMORE_ROWS},
      {0, false, 10, MakeHResult(0x80072023)},  // the rows that came, then the size limit
      {0, true, 10, MakeHResult(0x80072023)},   // nothing to read ahead without pages
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.page_size << (c.read_ahead ? " read ahead" : ""));
    std::unique_ptr<SearchResult> rows = Search({SearchScope::kOneLevel, c.page_size, c.read_ahead});
    ASSERT_NE(rows, nullptr);
    HRESULT end = S_OK;
    const std::vector<std::string> names = ReadAll(*rows, end);
    EXPECT_EQ(names, std::vector<std::string>(all.begin(), all.begin() + c.rows));
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(rows->GetNextRow(), S_ADS_NOMORE_ROWS) << "the end is given once";
  }
}

// A search read ahead and dropped after one row leaves the connection to the next request; one whose
// server goes away gives the rows that came, then the server's failure with its extended error.
TEST_F(LdapPagingTest, ReadAheadSearchDroppedOrBrokenOff) {
  const SearchPreferences prefs{SearchScope::kOneLevel, 7, true};
  std::unique_ptr<SearchResult> rows = Search(prefs);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->GetNextRow(), S_OK);
  rows.reset();
  rows = Search(prefs);
  ASSERT_NE(rows, nullptr);
  HRESULT end = S_OK;
  EXPECT_EQ(ReadAll(*rows, end).size(), static_cast<size_t>(kContacts));
  EXPECT_EQ(end, S_ADS_NOMORE_ROWS);

  rows = Search(prefs);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->GetNextRow(), S_OK);
  slapd().Stop();
  const size_t more = ReadAll(*rows, end).size();
  EXPECT_LT(more, static_cast<size_t>(kContacts - 1)) << "at most a page beyond the one read came before";
  EXPECT_TRUE(FAILED(end)) << std::hex << end;  // down, or unavailable while it shuts down
  uint32_t code = 0;
  std::string text, provider;
  EXPECT_TRUE(GetLastExtendedError(code, text, provider));
  EXPECT_EQ(rows->GetNextRow(), S_ADS_NOMORE_ROWS);
}

}  // namespace qvnx::directory::testing
