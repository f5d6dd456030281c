/*
 * Fills a directory store with test certificates and keys and checks which lookups by common name
 * succeed, and which distinct result each kind of failure gives. Lookups go through the fixture's
 * Find, which reads the store path at the time of the call and leaves the identity in a shared
 * member. Within a test the steps alter the same files one after another, so each check depends on
 * the state the steps before it left.
 */
#include "platform/net/certificate_store.h"

#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <filesystem>
#include <fstream>

#include "platform/base/win32_error.h"
#include "platform/net/openssl_session.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "tests/support/temp_root.h"
#include "tests/support/test_certificates.h"

namespace qvnx::net {
namespace {

namespace fs = std::filesystem;
using testing::GetTestCertificates;
using testing::InstallInStore;

constexpr const char* kClient = "Quorvane Test Client";

class CertificateStoreTest : public ::testing::Test {
 protected:
  StoreLookup Find(const std::string& name) {
    // Without this an identity from an earlier lookup could stand in for the result of a lookup
    // that found nothing.
    found.reset();
    return FindCertificateBySubject(store, name, &found);
  }

  testing::TempRoot root;
  // Must come after `root`: members are initialised in declaration order and this one reads
  // root.path().
  fs::path store = root.path() / "MY";
  std::shared_ptr<const TlsIdentity> found;
};

TEST_F(CertificateStoreTest, FindsACertificateByTheCommonNameOfItsSubject) {
  const auto& certs = GetTestCertificates();
  InstallInStore(certs.server, store.string(), "a-server");
  InstallInStore(certs.client, store.string(), "b-client");
  InstallInStore(certs.unknown_ca_client, store.string(), "c-untrusted");

  ASSERT_EQ(Find(kClient), StoreLookup::kFound);
  ASSERT_TRUE(found && found->certificate && found->key);
  // 1 means the private key matches the certificate's public key, so both came from the same
  // entry.
  EXPECT_EQ(X509_check_private_key(found->certificate, found->key), 1);
  char subject[256];
  X509_NAME_oneline(X509_get_subject_name(found->certificate), subject, sizeof(subject));
  EXPECT_STREQ(subject, "/CN=Quorvane Test Client");

  EXPECT_EQ(Find("localhost"), StoreLookup::kFound);
  EXPECT_EQ(Find("Untrusted Test Client"), StoreLookup::kFound);
  // In turn: a prefix, another letter case, a trailing space and the empty name.
  for (const char* name : {"Quorvane Test", "quorvane test client", "Quorvane Test Client ", ""}) {
    EXPECT_EQ(Find(name), StoreLookup::kNotFound) << "'" << name << "': the whole name, exactly";
    EXPECT_FALSE(found);
  }
  store = root.path() / "missing";
  EXPECT_EQ(Find(kClient), StoreLookup::kNoStore);
}

TEST_F(CertificateStoreTest, RefusesKeysOthersCouldReadOrSwap) {
  const auto& certs = GetTestCertificates();
  struct Case {
    const char* label;
    unsigned mode;
    StoreLookup want;
  };
  const Case cases[] = {
      {"owner only", 0600, StoreLookup::kFound},
      {"read-only", 0400, StoreLookup::kFound},
      {"group may read", 0640, StoreLookup::kKeyRefused},
      {"all may read", 0644, StoreLookup::kKeyRefused},
      {"others may write", 0602, StoreLookup::kKeyRefused},
  };
  for (const Case& c : cases) {
    // The entry keeps one name, so the key file's mode is all that varies between cases.
    InstallInStore(certs.client, store.string(), "client", c.mode);
    EXPECT_EQ(Find(kClient), c.want) << c.label;
    EXPECT_EQ(found != nullptr, c.want == StoreLookup::kFound) << c.label;
  }

  // A link to a private key file, even one of mode 0600, is not followed.
  InstallInStore(certs.client, (root.path() / "elsewhere").string(), "client");
  // The last case left a key file here, and create_symlink fails when the path exists.
  fs::remove(store / "client.key");
  fs::create_symlink(root.path() / "elsewhere" / "client.key", store / "client.key");
  EXPECT_EQ(Find(kClient), StoreLookup::kKeyRefused) << "symbolic link";

  // Removes the link itself, not the key it points to.
  fs::remove(store / "client.key");
  fs::create_directory(store / "client.key");
  EXPECT_EQ(Find(kClient), StoreLookup::kKeyRefused) << "not a regular file";
}

TEST_F(CertificateStoreTest, NeedsTheKeyThatBelongsToTheCertificate) {
  const auto& certs = GetTestCertificates();
  InstallInStore(certs.client, store.string(), "client");
  // The certificate stays, so the lookup gets as far as the key.
  fs::remove(store / "client.key");
  EXPECT_EQ(Find(kClient), StoreLookup::kKeyMissing);

  fs::copy_file(certs.server.key_file, store / "client.key");
  // Exactly 0600, whatever mode the copy got; otherwise the lookup could end in kKeyRefused before
  // the keys are compared.
  fs::permissions(store / "client.key", fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  EXPECT_EQ(Find(kClient), StoreLookup::kKeyInvalid) << "the key of another certificate";

  // Truncating keeps the file's mode, and the temporary stream closes at the end of the statement,
  // so the text is on file before the lookup.
  std::ofstream(store / "client.key", std::ios::trunc) << "not a key\n";
  EXPECT_EQ(Find(kClient), StoreLookup::kKeyInvalid);
}

TEST_F(CertificateStoreTest, StoreDirectoryComesFromTheSettingOrTheRoot) {
  EXPECT_EQ(CertificateStoreDirectory(), root.path() / "certs" / "MY");
  registry::RegKey key;
  ASSERT_EQ(key.Create(registry::Hive::kLocalMachine, kNetworkKey), ERROR_SUCCESS);
  // Only the path is computed here, so the directory need not exist.
  ASSERT_EQ(key.SetString(kCertificateStoreValue, "/etc/quorvane/MY"), ERROR_SUCCESS);
  EXPECT_EQ(CertificateStoreDirectory(), fs::path("/etc/quorvane/MY"));
}

}  // namespace
}  // namespace qvnx::net
