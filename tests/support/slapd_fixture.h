#pragma once
// A private slapd for tests: our schema (tests/fixtures/ldap/qvnx.schema), the root entry with the
// naming contexts (rootdse.ldif), the paged-results control, the memberof overlay, and the seed of
// an organisation (seed.ldif), on an ldapi socket and a loopback port in a short temp directory.
// Each test starts and stops its own server (about 0.1 s).
//
//   class MyTest : public qvnx::testing::SlapdFixture {};
//   TEST_F(MyTest, Reads) {
//     // the registry of a private root now points the directory layer at this server
//     std::unique_ptr<qvnx::directory::DirectoryObject> o;
//     ASSERT_EQ(qvnx::directory::OpenObject("LDAP://" + UsersDn(), o), S_OK);
//   }
//
// Binds: the default settings written into the registry are SASL EXTERNAL over ldapi, mapped to the
// root DN for the test's own uid/gid; SimpleSettings gives a password bind over TCP. The seed user
// "CN=Bob Builder,CN=Users,..." (password "bob-secret") may read everything and write nothing, and
// gets at most 10 entries per request (so only a paged search reads more).

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/directory/ldap_settings.h"
#include "tests/support/temp_root.h"

namespace qvnx::testing {

inline constexpr const char* kTestDomainDn = "DC=quorvane,DC=test";
inline constexpr const char* kTestConfigurationDn = "CN=Configuration,DC=quorvane,DC=test";
inline constexpr const char* kTestUsersDn = "CN=Users,DC=quorvane,DC=test";
inline constexpr const char* kTestRootDn = "cn=admin,DC=quorvane,DC=test";
inline constexpr const char* kTestReaderDn = "CN=Bob Builder,CN=Users,DC=quorvane,DC=test";
inline constexpr const char* kTestReaderPassword = "bob-secret";

class SlapdServer {
 public:
  SlapdServer() = default;
  ~SlapdServer();
  SlapdServer(const SlapdServer&) = delete;
  SlapdServer& operator=(const SlapdServer&) = delete;

  // Writes the configuration, starts slapd, waits until it answers and loads the seed (when
  // `seed`). False with `error` (slapd's own messages included) on failure.
  bool Start(bool seed, std::string* error);
  void Stop();

  const std::string& ldapi_uri() const { return ldapi_uri_; }
  const std::string& tcp_uri() const { return tcp_uri_; }
  // Before Start: slapd also listens on ldaps:// on another loopback port, with this certificate and
  // key (PEM files). The URI is known once Start has succeeded.
  void ServeTls(const std::string& cert_file, const std::string& key_file);
  const std::string& ldaps_uri() const { return ldaps_uri_; }
  // Before Start: slapd writes every operation (its "stats" lines: each search with its filter) to its
  // log, read with ReadLog.
  void LogOperations() { log_operations_ = true; }
  // What slapd wrote to its standard output and error.
  std::string ReadLog() const;
  const std::string& directory() const { return dir_; }
  // A file holding the root DN's password (mode 0600).
  const std::string& root_password_file() const { return root_password_file_; }

  // Adds (or, with changetype lines, applies) LDIF records as the root DN with ldapmodify.
  bool AddLdif(const std::string& ldif, std::string* error);

  // Settings for the directory layer: SASL EXTERNAL over ldapi (as the root DN) ...
  directory::LdapSettings ExternalSettings() const;
  // ... or a simple bind over TCP with `dn` and the password (written to a 0600 file in the dir).
  directory::LdapSettings SimpleSettings(const std::string& dn, const std::string& password) const;

 private:
  bool WaitReady(std::string* error);

  std::string dir_;
  std::string ldapi_uri_;
  std::string tcp_uri_;
  std::string ldaps_uri_;
  std::string tls_cert_;
  std::string tls_key_;
  std::string root_password_file_;
  bool log_operations_ = false;
  pid_t pid_ = -1;
};

// A gtest fixture: a private $QVNX_ROOT whose registry points the directory layer at a fresh slapd
// (EXTERNAL over ldapi). The provider is reset before and after each test.
class SlapdFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  SlapdServer& slapd() { return *slapd_; }
  // Adds LDIF records (see SlapdServer::AddLdif); a fatal failure with slapd's message when it fails.
  void AddEntries(const std::string& ldif);
  // The texts of `attribute`'s values on the entry `dn`, read through the directory layer; none when
  // the entry or the attribute is missing.
  static std::vector<std::string> AttributeValues(const std::string& dn, const char* attribute);
  // Writes `settings` into the registry and makes the layer read them at its next bind.
  void UseSettings(const directory::LdapSettings& settings);
  // Whether the seed is loaded at start (override to return false for an empty directory).
  virtual bool LoadSeed() const { return true; }
  // Whether slapd logs its operations (SlapdServer::LogOperations).
  virtual bool LogOperations() const { return false; }

 private:
  std::unique_ptr<TempRoot> root_;
  std::unique_ptr<SlapdServer> slapd_;
};

}  // namespace qvnx::testing
