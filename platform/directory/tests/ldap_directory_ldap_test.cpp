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

// The reader's requests are limited to 10 entries: a search reads all 25 only when it really pages.
TEST_F(LdapDirectoryTest, PagingGoesPastTheServersSizeLimit) {
  std::unique_ptr<DirectoryObject> users;
  ASSERT_EQ(OpenObject("LDAP://" + kUsers, users), S_OK);
  ASSERT_EQ(users->CreateDSObject("CN=Bulk", {{"objectClass", {Value::String("container")}}}, nullptr), S_OK);
  std::unique_ptr<DirectoryObject> bulk;
  ASSERT_EQ(OpenObject("LDAP://CN=Bulk," + kUsers, bulk), S_OK);
  for (int i = 0; i < 25; ++i) {
    ASSERT_EQ(bulk->CreateDSObject("CN=D" + std::to_string(i), {{"objectClass", {Value::String("contact")}}}, nullptr),
              S_OK);
  }
  UseSettings(slapd().SimpleSettings(qvnx::testing::kTestReaderDn, qvnx::testing::kTestReaderPassword));
  struct Case {
    int32_t page_size;
    int rows;
    HRESULT end;
  };
  const Case cases[] = {
      {10, 25, S_ADS_NOMORE_ROWS},
      {7, 25, S_ADS_NOMORE_ROWS},
      {0, 10, MakeHResult(0x80072023)},  // the rows that came, then the size limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_size);
    std::unique_ptr<DirectorySearch> search;
    ASSERT_EQ(OpenSearch("LDAP://CN=Bulk," + kUsers, search), S_OK);
    search->SetSearchPreferences({SearchScope::kOneLevel, c.page_size});
    std::unique_ptr<SearchResult> rows;
    ASSERT_EQ(search->ExecuteSearch("(objectClass=contact)", {"cn"}, rows), S_OK);
    int n = 0;
    HRESULT hr;
    while ((hr = rows->GetNextRow()) == S_OK) ++n;
    EXPECT_EQ(n, c.rows);
    EXPECT_EQ(hr, c.end);
  }
}

}  // namespace qvnx::directory::testing
