/*
 * Runs the functions for shares, UNC paths, access lists and account names on real directories
 * below the temporary root. The fixture stores SRV1 as the local server name and creates
 * program/sub. Tests that need a share make it first with SetShare, then read the outcome from the
 * share lookup, the recorded boxes or the POSIX access list of the files.
 */
#include <gtest/gtest.h>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "GwInstall/gwinstall.h"
#include "GwInstall/tests/setup_fixture.h"
#include "platform/base/files.h"
#include "platform/console/mmc.h"
#include "platform/registry/registry.h"
#include "platform/share/shares.h"

namespace gwinstall::testing {
namespace {

namespace fs = std::filesystem;

class ShareAccess : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    qvnx::registry::RegKey shares;
    ASSERT_EQ(shares.Create(qvnx::registry::Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Shares"), 0u);
    // UNC paths to this server are recognised by this name, and GetUserAndDomainName reports it as
    // the domain.
    ASSERT_EQ(shares.SetString("LocalServerName", "SRV1"), 0u);
    program_ = root_.path() / "program";
    fs::create_directories(program_ / "sub");
  }
  fs::path program_;
};

TEST_F(ShareAccess, SetShareOffersTheDirectoryAndTellsOnlyWhenAskedTo) {
  // The second argument decides about the notice: \"1\" and an empty string are quiet, while \"0\"
  // below brings up the box.
  ASSERT_EQ(SetShare(program_.c_str(), "1"), 1);
  fs::path local;
  ASSERT_EQ(qvnx::share::GetShareLocalPath("SRV1", "QuorvaneEX", local), 0u);
  // Compared in canonical form, because the temporary directory may itself be reached through a
  // symbolic link.
  EXPECT_EQ(local, fs::canonical(program_));
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_EQ(SetShare(program_.c_str(), ""), 1);
  EXPECT_TRUE(boxes_.boxes.empty());

  const fs::path other = root_.path() / "other";
  fs::create_directories(other);
  ASSERT_EQ(SetShare(other.c_str(), "0"), 1) << "a share of that name counts as done";
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Quorvane/ex Setup");
  EXPECT_EQ(boxes_.boxes[0].style, MB_OK | MB_ICONINFORMATION);
  const std::string& notice = boxes_.boxes[0].text;
  // rfind from position 0 can match only at the very start, so this is a test for the prefix.
  EXPECT_EQ(notice.rfind("A share named QuorvaneEX has been set for the directory " + other.string() + ".  ", 0), 0u)
      << notice;
  EXPECT_EQ(notice.find("all users"), std::string::npos) << "the share is not open to everyone: " << notice;
  EXPECT_NE(notice.find("other users have no access"), std::string::npos) << notice;
}

TEST_F(ShareAccess, SetShareOfAMissingDirectoryAsks) {
  boxes_.answers = {IDABORT};
  // The scripted Abort ends the attempt with 0. The code in the text is plain hexadecimal 844, not
  // widened to an 8007xxxx value.
  EXPECT_EQ(SetShare((root_.path() / "missing").c_str(), "0"), 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, "Unable to create a share to the QuorvaneEX directory.  Error code 844 was received.");
}

TEST_F(ShareAccess, ConvertUncToLocalPath) {
  ASSERT_EQ(SetShare(program_.c_str(), "1"), 1);
  struct Case {
    std::string path;
    int result;
    std::string out;
  };
  // A bare server name and a Unix path pass unchanged with result 1. A known share is replaced by
  // its directory whatever the case of the letters, and the rest of the path gets forward slashes:
  // \\\\srv1\\quorvaneex\\sub ends in /sub. An unknown share or a drive path gives 0, but the
  // output still holds the input.
  const Case cases[] = {
      {"\\\\SERVER", 1, "\\\\SERVER"},
      {"\\\\SRV1\\QuorvaneEX", 1, fs::canonical(program_).string()},
      {"\\\\srv1\\quorvaneex\\sub", 1, fs::canonical(program_).string() + "/sub"},
      {"\\\\SRV1\\nothing", 0, "\\\\SRV1\\nothing"},
      {"C:\\Dir\\Sub", 0, "C:\\Dir\\Sub"},
      {"/var/lib/quorvane/program", 1, "/var/lib/quorvane/program"},
  };
  for (const Case& c : cases) {
    char out[500];
    EXPECT_EQ(ConvertUNCToLocalPath(c.path.c_str(), out), c.result) << c.path;
    EXPECT_EQ(std::string(out), c.out) << c.path;
  }
}

TEST_F(ShareAccess, SetFileAccessGivesTheProtectedListToTheTreeBelow) {
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(program_ / "sub" / "file.dat", "x"));
  uint32_t rc = SetFileAccess(program_.c_str());
  if (rc == 50) GTEST_SKIP() << "the file system of the temp directory has no access lists";
  ASSERT_EQ(rc, 0u);
  // file.dat existed before the call, so it cannot have inherited the list; finding the entries on
  // it shows that the tree was walked.
  for (const fs::path& p : {program_, program_ / "sub" / "file.dat"}) {
    acl_t acl = acl_get_file(p.c_str(), ACL_TYPE_ACCESS);
    ASSERT_NE(acl, nullptr);
    char* text = acl_to_any_text(acl, nullptr, ',', 0);
    // Copied before both libacl allocations are released, so the checks below can still print the
    // list.
    std::string list = text;
    acl_free(text);
    acl_free(acl);
    EXPECT_NE(list.find("user:root:rw"), std::string::npos) << list;
    EXPECT_NE(list.find("other::---"), std::string::npos) << list;
  }
  // The default list exists only on directories and is what new entries below them receive.
  acl_t inherited = acl_get_file(program_.c_str(), ACL_TYPE_DEFAULT);
  ASSERT_NE(inherited, nullptr);
  int entries = 0;
  acl_entry_t e;
  // acl_get_entry returns 1 while there is an entry and 0 at the end; the first call must use
  // ACL_FIRST_ENTRY to start from the beginning.
  for (int id = ACL_FIRST_ENTRY; acl_get_entry(inherited, id, &e) == 1; id = ACL_NEXT_ENTRY) ++entries;
  acl_free(inherited);
  EXPECT_EQ(entries, 6) << "new files inherit the list";
  EXPECT_EQ(SetFileAccess((root_.path() / "missing").c_str()), 2u);
}

TEST_F(ShareAccess, GetUserAndDomainNameReportsTheAccountOrTheSizeNeeded) {
  char domain[256], name[256];
  uint32_t domain_size = 256, name_size = 256;
  ASSERT_EQ(GetUserAndDomainName(&domain_size, &name_size, domain, name), 1);
  EXPECT_STREQ(domain, "SRV1");
  EXPECT_EQ(name_size, std::strlen(name));
  EXPECT_GT(name_size, 0u);
  // On success the size becomes the length without the terminator, on a short buffer the size
  // needed with it: a name of four letters gives 4 first and 5 after the failure.
  const uint32_t needed = name_size + 1;
  domain_size = 256;
  name_size = 1;
  EXPECT_EQ(GetUserAndDomainName(&domain_size, &name_size, domain, name), 0);
  EXPECT_EQ(name_size, needed);
  EXPECT_STREQ(name, "");
}

}  // namespace
}  // namespace gwinstall::testing
