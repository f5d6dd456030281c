/*
 * Exercises the share layer on real files below a temporary root: name lookup, error codes,
 * locking, replacement, pattern search, adding shares and registry settings. The fixture's tests
 * reach the same files in two ways, through network paths and directly through share_, so result
 * codes can be compared with what is on disk. Lock conflicts show up within one process because
 * flock belongs to the open file description, and two ShareFile objects open the file separately.
 * The last two tests set up a root and server directories of their own.
 */
#include "platform/share/share_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "platform/base/files.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/share/share_path.h"
#include "platform/share/shares.h"
#include "tests/support/temp_root.h"

namespace qvnx::share {
namespace {

namespace fs = std::filesystem;

// Starts each test with a share of exactly two entries, the file Services.dat holding "old" and
// the empty directory sub. The entry counts of 2 in the tests rest on this.
class ShareFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    share_ = root_.path() / "shares" / "srv1" / "QuorvaneEX";
    fs::create_directories(share_ / "sub");
    ASSERT_TRUE(base::WriteFileAtomic(share_ / "Services.dat", "old"));
  }
  size_t EntryCount() const {
    // The iterator leaves out only "." and "..", so a forgotten temp file would raise the count
    // even if its name were hidden.
    return static_cast<size_t>(std::distance(fs::directory_iterator(share_), fs::directory_iterator()));
  }

  testing::TempRoot root_;
  fs::path share_;
};

TEST_F(ShareFileTest, ResolvesNamesWithoutRegardToCase) {
  std::string got;
  // Server, share and file name all differ in case from the directories on disk, so each of the
  // three lookups has to go past the exact match to the scan.
  EXPECT_EQ(ReadShareFile(R"(\\SRV1\quorvaneex\SERVICES.DAT)", got), ERROR_SUCCESS);
  EXPECT_EQ(got, "old");

  // A replacement through another spelling rewrites the existing file instead of adding a second one.
  EXPECT_EQ(ReplaceShareFile(R"(\\srv1\QuorvaneEX\services.DAT)", "new"), ERROR_SUCCESS);
  ASSERT_TRUE(base::ReadWholeFile(share_ / "Services.dat", got));
  EXPECT_EQ(got, "new");
  EXPECT_EQ(EntryCount(), 2u);  // Services.dat and sub, no temp file
}

// The cases stop at different stages. An unknown server or share ends in ResolveShareDirectory,
// and a missing or linked directory on the way ends in ResolveUncPath. A link as the last name
// gets as far as Open, where O_NOFOLLOW fails with ELOOP; the directory sub even opens for reading
// and is refused by the regular-file check.
TEST_F(ShareFileTest, MapsMissingAndForbiddenTargetsToWin32Codes) {
  fs::create_directories(root_.path() / "outside");
  ASSERT_TRUE(base::WriteFileAtomic(root_.path() / "outside" / "secret", "s"));
  fs::create_symlink(root_.path() / "outside" / "secret", share_ / "link.dat");
  fs::create_directory_symlink(root_.path() / "outside", share_ / "linkdir");
  struct Case {
    const char* label;
    const char* path;
    ShareMode mode;
    uint32_t want;
  } cases[] = {
      {"unknown server", R"(\\srv2\QuorvaneEX\Services.dat)", ShareMode::kDenyWrite, ERROR_BAD_NETPATH},
      {"hostile server", R"(\\..\QuorvaneEX\Services.dat)", ShareMode::kDenyWrite, ERROR_BAD_NETPATH},
      {"unknown share", R"(\\srv1\Other\Services.dat)", ShareMode::kDenyWrite, ERROR_BAD_NET_NAME},
      {"missing file", R"(\\srv1\QuorvaneEX\Modems.dat)", ShareMode::kDenyWrite, ERROR_FILE_NOT_FOUND},
      {"missing directory", R"(\\srv1\QuorvaneEX\nodir\x)", ShareMode::kExclusive, ERROR_PATH_NOT_FOUND},
      {"directory as file", R"(\\srv1\QuorvaneEX\sub)", ShareMode::kDenyWrite, ERROR_ACCESS_DENIED},
      {"link to a file", R"(\\srv1\QuorvaneEX\link.dat)", ShareMode::kDenyWrite, ERROR_ACCESS_DENIED},
      {"link replaced", R"(\\srv1\QuorvaneEX\link.dat)", ShareMode::kExclusive, ERROR_ACCESS_DENIED},
      {"link to a directory", R"(\\srv1\QuorvaneEX\linkdir\secret)", ShareMode::kDenyWrite,
       ERROR_ACCESS_DENIED},
      {"escape by dot-dot", R"(\\srv1\QuorvaneEX\..\..\..\outside\secret)", ShareMode::kDenyWrite,
       ERROR_INVALID_NAME},
  };
  for (const Case& c : cases) {
    ShareFile file;
    EXPECT_EQ(file.Open(c.path, c.mode), c.want) << c.label;
    EXPECT_FALSE(file.IsOpen()) << c.label;
  }
  std::string got;
  // The exclusive open of link.dat must not have reached through the link, so the file behind it
  // is read directly.
  ASSERT_TRUE(base::ReadWholeFile(root_.path() / "outside" / "secret", got));
  EXPECT_EQ(got, "s");
}

TEST_F(ShareFileTest, ReadersShareAndWritersExcludeEveryone) {
  const char* path = R"(\\srv1\QuorvaneEX\Services.dat)";
  struct Case {
    ShareMode held;
    ShareMode opened;
    uint32_t want;
  } cases[] = {
      {ShareMode::kDenyWrite, ShareMode::kDenyWrite, ERROR_SUCCESS},
      {ShareMode::kDenyWrite, ShareMode::kExclusive, ERROR_SHARING_VIOLATION},
      {ShareMode::kExclusive, ShareMode::kDenyWrite, ERROR_SHARING_VIOLATION},
      {ShareMode::kExclusive, ShareMode::kExclusive, ERROR_SHARING_VIOLATION},
  };
  for (const Case& c : cases) {
    // Both objects end with the iteration and drop their locks, so each case starts with the file
    // free.
    ShareFile holder, other;
    ASSERT_EQ(holder.Open(path, c.held), ERROR_SUCCESS);
    EXPECT_EQ(other.Open(path, c.opened), c.want)
        << "held " << static_cast<int>(c.held) << " opened " << static_cast<int>(c.opened);
  }
  // An exclusive open succeeds only if nobody holds a lock, so this one also catches a descriptor
  // left behind by a refused open.
  ShareFile after;
  EXPECT_EQ(after.Open(path, ShareMode::kExclusive), ERROR_SUCCESS) << "locks outlive their holders";
}

TEST_F(ShareFileTest, WriterKeepsTheNewContentLockedUntilClose) {
  const char* path = R"(\\srv1\QuorvaneEX\Services.dat)";
  ShareFile writer;
  ASSERT_EQ(writer.Open(path, ShareMode::kExclusive), ERROR_SUCCESS);
  std::string got;
  ASSERT_EQ(writer.ReadAll(got), ERROR_SUCCESS);
  EXPECT_EQ(got, "old");
  ASSERT_EQ(writer.Replace("first"), ERROR_SUCCESS);
  // The second call works on the descriptor that the first one took over from its temp file, so it
  // shows that the object stays usable after a replacement.
  ASSERT_EQ(writer.Replace("second"), ERROR_SUCCESS);
  ASSERT_EQ(writer.ReadAll(got), ERROR_SUCCESS);
  EXPECT_EQ(got, "second");
  // ReadShareFile clears its output before it opens, so `got` is empty after this refusal and has
  // to be read again below.
  EXPECT_EQ(ReadShareFile(path, got), ERROR_SHARING_VIOLATION);
  writer.Close();
  EXPECT_EQ(ReadShareFile(path, got), ERROR_SUCCESS);
  EXPECT_EQ(got, "second");

  ShareFile reader;
  ASSERT_EQ(reader.Open(path, ShareMode::kDenyWrite), ERROR_SUCCESS);
  // The mode is checked before a temp file is made, so a reader's attempt leaves the directory
  // alone.
  EXPECT_EQ(reader.Replace("x"), ERROR_ACCESS_DENIED);
}

// Two writers fail in the same way but clean up differently: one holds a file that existed before,
// the other a file that its own Open created.
TEST_F(ShareFileTest, FailedWriteKeepsTheOldContentAndLeavesNoTrace) {
  const char* path = R"(\\srv1\QuorvaneEX\Services.dat)";
  const char* fresh = R"(\\srv1\QuorvaneEX\Fresh.dat)";
  ShareFile writer, creator;
  ASSERT_EQ(writer.Open(path, ShareMode::kExclusive), ERROR_SUCCESS);
  ASSERT_EQ(creator.Open(fresh, ShareMode::kExclusive), ERROR_SUCCESS);

  // A file size limit makes the write fail part way (root is bound by it too).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // By default SIGXFSZ ends the process. Once it is ignored, the write fails with EFBIG, which
  // Win32FromErrno has no case for and so reports as ERROR_WRITE_FAULT.
  auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit drops, so the process may raise it again afterwards. The 22-byte text
  // cannot fit into 4 bytes.
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The codes are stored and checked after the limit is lifted, since a failure message written to
  // a log file would run into the limit as well.
  uint32_t rc = writer.Replace("longer than four bytes");
  uint32_t rc_fresh = creator.Replace("longer than four bytes");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(rc, ERROR_WRITE_FAULT);
  EXPECT_EQ(rc_fresh, ERROR_WRITE_FAULT);
  writer.Close();
  // Fresh.dat goes away here: the failed Replace left created_ set, and the name still leads to
  // the open file.
  creator.Close();
  std::string got;
  ASSERT_TRUE(base::ReadWholeFile(share_ / "Services.dat", got));
  EXPECT_EQ(got, "old");
  EXPECT_FALSE(fs::exists(share_ / "Fresh.dat")) << "a created file that was never written is removed";
  EXPECT_EQ(EntryCount(), 2u);
}

// dir.std and link.std match "*.std" but are a directory and a link, so they must not be listed.
// "srv3.std.tmpAbc123" fails that pattern because of its ending, yet matches "srv?.*", where the
// star also runs across the second dot.
TEST_F(ShareFileTest, FindsFilesByPattern) {
  for (const char* name : {"SRV1.std", "srv2.STD", "notes.txt", "srv3.std.tmpAbc123"}) {
    ASSERT_TRUE(base::WriteFileAtomic(share_ / name, "x"));
  }
  fs::create_directory(share_ / "dir.std");
  fs::create_symlink(share_ / "SRV1.std", share_ / "link.std");
  struct Case {
    const char* pattern;
    uint32_t want_rc;
    std::vector<std::string> want;
  } cases[] = {
      {R"(\\SRV1\QuorvaneEX\*.std)", ERROR_SUCCESS, {"SRV1.std", "srv2.STD"}},
      {R"(\\srv1\QuorvaneEX\srv?.*)", ERROR_SUCCESS, {"SRV1.std", "srv2.STD", "srv3.std.tmpAbc123"}},
      {R"(\\srv1\QuorvaneEX\*.none)", ERROR_SUCCESS, {}},
      {R"(\\srv1\QuorvaneEX\sub\*)", ERROR_SUCCESS, {}},
      {R"(\\srv1\QuorvaneEX\nodir\*)", ERROR_PATH_NOT_FOUND, {}},
      {R"(\\srv9\QuorvaneEX\*.std)", ERROR_BAD_NETPATH, {}},
      {R"(\\srv1\QuorvaneEX\..\*.std)", ERROR_INVALID_NAME, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    EXPECT_EQ(FindShareFiles(c.pattern, got), c.want_rc) << c.pattern;
    // Comparing whole vectors checks the order as well: "SRV1.std" comes before "srv2.STD" when
    // case is ignored.
    EXPECT_EQ(got, c.want) << c.pattern;
  }
}

// No local name is configured in this root, so the server directory that AddShare creates carries
// the machine's short host name.
TEST(Shares, AddShareOffersADirectoryUnderTheLocalServer) {
  testing::TempRoot root;
  fs::path program = root.path() / "program";
  fs::create_directories(program);
  const std::string local = LocalServerName();
  ASSERT_FALSE(local.empty());

  EXPECT_EQ(AddShare("QuorvaneEX", program), ERROR_SUCCESS);
  // The name alone decides: another spelling and another target directory still make a duplicate.
  EXPECT_EQ(AddShare("quorvaneex", root.path()), NERR_DuplicateShare);
  EXPECT_EQ(AddShare("Other", root.path() / "missing"), NERR_UnknownDevDir);
  EXPECT_EQ(AddShare("a/b", program), ERROR_INVALID_NAME);

  fs::path got;
  ASSERT_EQ(GetShareLocalPath("", "QUORVANEEX", got), ERROR_SUCCESS);
  // GetShareLocalPath resolves the share's link, so the result is compared with the canonical form
  // of the directory.
  EXPECT_EQ(got, fs::canonical(program));
  EXPECT_EQ(GetShareLocalPath(local, "none", got), NERR_NetNameNotFound);
  EXPECT_EQ(GetShareLocalPath("nosuchserver", "QuorvaneEX", got), ERROR_BAD_NETPATH);

  // The share itself is a link and is followed, unlike links further down the path, so the new
  // file lands in the program directory.
  EXPECT_EQ(ReplaceShareFile("\\\\" + local + "\\QuorvaneEX\\Modems.dat", "Generic,AT\r\n"), ERROR_SUCCESS);
  std::string text;
  ASSERT_TRUE(base::ReadWholeFile(program / "Modems.dat", text));
  EXPECT_EQ(text, "Generic,AT\r\n");
}

TEST(Shares, ConfiguredMountsAndLocalNameComeFromTheRegistry) {
  testing::TempRoot root;
  fs::path mount = root.path() / "mnt" / "pdc1";
  fs::create_directories(mount / "QuorvaneEX");
  ASSERT_TRUE(base::WriteFileAtomic(mount / "QuorvaneEX" / "Services.dat", "mounted"));
  registry::RegKey mounts, shares;
  ASSERT_EQ(mounts.Create(registry::Hive::kLocalMachine, kMountsKey), ERROR_SUCCESS);
  // The value name is in capitals while the path below says pdc1, so the mount lookup has to
  // ignore case.
  ASSERT_EQ(mounts.SetString("PDC1", mount.string()), ERROR_SUCCESS);
  // This mount points to a directory that was never made, which has to surface as
  // ERROR_BAD_NETPATH.
  ASSERT_EQ(mounts.SetString("gone", (root.path() / "missing").string()), ERROR_SUCCESS);
  ASSERT_EQ(shares.Create(registry::Hive::kLocalMachine, kSharesKey), ERROR_SUCCESS);
  ASSERT_EQ(shares.SetString(kLocalServerValue, "connector1"), ERROR_SUCCESS);

  std::string got;
  EXPECT_EQ(ReadShareFile(R"(\\pdc1\QuorvaneEX\SERVICES.DAT)", got), ERROR_SUCCESS);
  EXPECT_EQ(got, "mounted");
  EXPECT_EQ(ReadShareFile(R"(\\gone\QuorvaneEX\Services.dat)", got), ERROR_BAD_NETPATH)
      << "a configured mount that is missing is not replaced by the default root";

  EXPECT_EQ(LocalServerName(), "connector1");
  // connector1 has neither a mount nor a directory yet, so AddShare creates its root below shares
  // before it makes the link.
  ASSERT_EQ(AddShare("QuorvaneEX", mount), ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_symlink(root.path() / "shares" / "connector1" / "QuorvaneEX"));
  // The first QuorvaneEX is the share, a link to the mount directory; the second is the real
  // directory inside that mount.
  EXPECT_EQ(ReadShareFile(R"(\\CONNECTOR1\QuorvaneEX\QuorvaneEX\Services.dat)", got), ERROR_SUCCESS);
}

}  // namespace
}  // namespace qvnx::share
