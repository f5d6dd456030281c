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
  fs::create_symlink("/etc/hostname", top / "link");
  const gid_t admins = 4242;
  uint32_t rc = SetProtectedAccess(top, admins);
  if (rc == 50) GTEST_SKIP() << "no access lists on this file system";
  ASSERT_EQ(rc, ERROR_SUCCESS);
  const std::string want = "user::rwx,user:0:rwx,group::r-x,group:4242:rwx,mask::rwx,other::r-x";
  EXPECT_EQ(AclText(top, ACL_TYPE_ACCESS), want);
  EXPECT_EQ(AclText(top, ACL_TYPE_DEFAULT), want);
  EXPECT_EQ(AclText(top / "logs", ACL_TYPE_DEFAULT), want);
  EXPECT_EQ(AclText(top / "logs" / "a.log", ACL_TYPE_ACCESS), want);
  EXPECT_NE(AclText("/etc/hostname", ACL_TYPE_ACCESS), want) << "a link's target is not touched";
  EXPECT_EQ(SetProtectedAccess(root.path() / "missing", admins), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace qvnx::share
