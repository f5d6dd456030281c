// Share removal and the protected access list of a directory tree.

#include <acl/libacl.h>
#include <gtest/gtest.h>
#include <sys/acl.h>

#include <filesystem>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/share/file_access.h"
#include "platform/share/shares.h"
#include "tests/support/temp_root.h"

namespace qvnx::share {
namespace {

namespace fs = std::filesystem;

TEST(Shares, RemoveShareWithdrawsOnlyALinkItMade) {
  testing::TempRoot root;
  fs::path program = root.path() / "program";
  fs::create_directories(program);
  ASSERT_EQ(AddShare("QuorvaneEX", program), ERROR_SUCCESS);
  EXPECT_EQ(RemoveShare("quorvaneex"), ERROR_SUCCESS);
  fs::path got;
  EXPECT_EQ(GetShareLocalPath("", "QuorvaneEX", got), NERR_NetNameNotFound);
  EXPECT_TRUE(fs::is_directory(program)) << "the shared directory stays";
  EXPECT_EQ(RemoveShare("QuorvaneEX"), NERR_NetNameNotFound);
  EXPECT_EQ(RemoveShare("../x"), ERROR_INVALID_NAME);
  // A real directory under the server root (a mount's content, say) is no share of ours.
  fs::create_directories(root.path() / "shares" / LocalServerName() / "address");
  EXPECT_EQ(RemoveShare("address"), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_directory(root.path() / "shares" / LocalServerName() / "address"));
}

std::string AclText(const fs::path& p, acl_type_t type) {
  acl_t acl = acl_get_file(p.c_str(), type);
  if (acl == nullptr) return "";
  char* text = acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
  std::string out = text ? text : "";
  acl_free(text);
  acl_free(acl);
  return out;
}

TEST(FileAccess, TheTreeGetsTheListAndDirectoriesPassItOn) {
  testing::TempRoot root;
  fs::path top = root.path() / "program";
  fs::create_directories(top / "logs");
  ASSERT_TRUE(base::WriteFileAtomic(top / "logs" / "a.log", "x"));
  ASSERT_TRUE(base::WriteFileAtomic(top / "SMPP.cfg", "secret"));
  fs::permissions(top / "SMPP.cfg", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(base::WriteFileAtomic(top / "AutoExport.csv", "pins"));
  fs::permissions(top / "AutoExport.csv", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(base::WriteFileAtomic(top / "tool", "#!/bin/sh\n"));
  fs::permissions(top / "tool", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::create_symlink("/etc/hostname", top / "link");
  const gid_t admins = 4242;
  uint32_t rc = SetProtectedAccess(top, admins);
  if (rc == 50) GTEST_SKIP() << "no access lists on this file system";
  ASSERT_EQ(rc, ERROR_SUCCESS);
  // Nobody but the owner, root and the administrators reads anything; only directories and what could
  // already run keep execute.
  const std::string searchable = "user::rwx,user:0:rwx,group::---,group:4242:rwx,mask::rwx,other::---";
  const std::string data = "user::rw-,user:0:rw-,group::---,group:4242:rw-,mask::rw-,other::---";
  const std::pair<fs::path, std::string> cases[] = {
      {top, searchable},          {top / "logs", searchable},    {top / "logs" / "a.log", data},
      {top / "SMPP.cfg", data},   {top / "AutoExport.csv", data}, {top / "tool", searchable},
  };
  for (const auto& [path, want] : cases) {
    EXPECT_EQ(AclText(path, ACL_TYPE_ACCESS), want) << path;
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_all, fs::perms::none) << path;
  }
  EXPECT_EQ(AclText(top, ACL_TYPE_DEFAULT), searchable);
  EXPECT_EQ(AclText(top / "logs", ACL_TYPE_DEFAULT), searchable);
  // A file made later (a log line appended) inherits the list without execute and without others.
  ASSERT_TRUE(base::AppendToFile(top / "logs" / "b.log", "y"));
  EXPECT_EQ(fs::status(top / "logs" / "b.log").permissions() & (fs::perms::others_all | fs::perms::owner_exec),
            fs::perms::none);
  // So does a file replaced whole, whatever mode its writer asks for: the list, not the mode, decides.
  ASSERT_TRUE(base::WriteFileAtomic(top / "logs" / "a.log", "replaced", 0644));
  EXPECT_EQ(fs::status(top / "logs" / "a.log").permissions() & fs::perms::others_all, fs::perms::none);
  EXPECT_NE(AclText(top / "logs" / "a.log", ACL_TYPE_ACCESS).find("group:4242:"), std::string::npos);
  EXPECT_NE(AclText("/etc/hostname", ACL_TYPE_ACCESS), searchable) << "a link's target is not touched";
  EXPECT_EQ(SetProtectedAccess(root.path() / "missing", admins), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace qvnx::share
