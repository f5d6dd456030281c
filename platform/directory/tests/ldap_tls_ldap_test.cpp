// The directory layer over ldaps://: a private slapd serving the test server certificate. The layer
// leaves TLS to libldap's defaults (the server's certificate must chain to a trusted CA and name the
// host), so the test trusts its CA through libldap's process-wide options, as ldap.conf's TLS_CACERT
// would, and nothing in the layer's checking changes.

#include <ldap.h>

#include <string>
#include <vector>

#include "platform/base/files.h"
#include "platform/directory/directory.h"
#include "platform/directory/ldap_settings.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/test_certificates.h"

namespace qvnx::directory::testing {

namespace {

constexpr int kContacts = 300;
const std::string kBulk = std::string("CN=Bulk,") + qvnx::testing::kTestUsersDn;

// Sets the CA file every new TLS connection of this process trusts ("" for none).
void TrustCaFile(const std::string& ca_file) {
  ASSERT_EQ(ldap_set_option(nullptr, LDAP_OPT_X_TLS_CACERTFILE, ca_file.empty() ? nullptr : ca_file.c_str()),
            LDAP_OPT_SUCCESS);
  int server = 0;
  ASSERT_EQ(ldap_set_option(nullptr, LDAP_OPT_X_TLS_NEWCTX, &server), LDAP_OPT_SUCCESS);
}

class LdapTlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const qvnx::testing::TestCertificates& certs = qvnx::testing::GetTestCertificates();
    slapd_.ServeTls(certs.server.cert_file, certs.server.key_file);
    std::string error;
    ASSERT_TRUE(slapd_.Start(true, &error)) << error;
    std::string ldif = "dn: " + kBulk + "\nobjectClass: container\ncn: Bulk\n\n";
    for (int i = 0; i < kContacts; ++i) {
      ldif += "dn: CN=D" + std::to_string(i) + "," + kBulk + "\nobjectClass: contact\ncn: D" + std::to_string(i) + "\n\n";
    }
    ASSERT_TRUE(slapd_.AddLdif(ldif, &error)) << error;
    ASSERT_TRUE(base::ReadWholeFile(slapd_.root_password_file(), root_password_));
  }
  void TearDown() override {
    SetProvider(nullptr);
    TrustCaFile("");
  }

  // The layer pointed at `uri` with a simple bind as the root DN.
  void UseServer(const std::string& uri) {
    LdapSettings settings = slapd_.SimpleSettings(qvnx::testing::kTestRootDn, root_password_);
    settings.server_uri = uri;
    ASSERT_EQ(WriteLdapSettings(settings), 0u);
    SetProvider(nullptr);
  }

  // The contacts' names as a paged search read ahead gives them, then the result after the last row.
  static std::vector<std::string> ReadBulk(HRESULT& end) {
    std::vector<std::string> names;
    std::unique_ptr<DirectorySearch> search;
    end = OpenSearch("LDAP://" + kBulk, search);
    if (FAILED(end)) return names;
    search->SetSearchPreferences({SearchScope::kOneLevel, 40, true});
    std::unique_ptr<SearchResult> rows;
    end = search->ExecuteSearch("(objectClass=contact)", {"cn"}, rows);
    if (FAILED(end)) return names;
    std::vector<Value> cn;
    while ((end = rows->GetNextRow()) == S_OK) names.push_back(rows->GetColumn("cn", cn) == S_OK ? cn.front().text : "?");
    return names;
  }

  qvnx::testing::TempRoot root_;
  qvnx::testing::SlapdServer slapd_;
  std::string root_password_;
};

}  // namespace

// Pages of 40 read ahead through TLS give every row in order, as over ldap://. Before the CA is
// trusted the same server is refused: the rows really came through a checked TLS session.
TEST_F(LdapTlsTest, ReadAheadPagesOverLdaps) {
  std::vector<std::string> all;
  for (int i = 0; i < kContacts; ++i) all.push_back("D" + std::to_string(i));
  ASSERT_FALSE(slapd_.ldaps_uri().empty());

  UseServer(slapd_.ldaps_uri());
  HRESULT end = S_OK;
  EXPECT_TRUE(ReadBulk(end).empty());
  EXPECT_TRUE(FAILED(end)) << "a server whose CA nobody trusts is refused";

  TrustCaFile(qvnx::testing::GetTestCertificates().ca_file);
  for (const std::string& uri : {slapd_.tcp_uri(), slapd_.ldaps_uri()}) {
    SCOPED_TRACE(uri);
    UseServer(uri);
    EXPECT_EQ(ReadBulk(end), all);
    EXPECT_EQ(end, S_ADS_NOMORE_ROWS);
  }
}

}  // namespace qvnx::directory::testing
